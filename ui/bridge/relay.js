// @ts-check
// The relay between the page and the native side. The program injects it into an isolated script
// world of its own top frame only, with the address of the native side filled in: that address is
// new for every page and known to this script alone, so frames, the page's own world and pages
// that are not the app's have no way to the commands.
//
// The page asks with a "lockwren-invoke" event on the document whose detail is a call as
// ../bridgeMessage.ts writes it: a JSON header {"id":N,"name":"...","args":{...}}, possibly
// followed by a line break and the raw text of one argument. Every call with a numeric id is
// answered exactly once, as a "lockwren-reply" event whose detail carries that same id (which the
// program itself sends for a large answer that it hands to the page whole).
//
// A call goes to the native side as the UTF-8 bytes of a POST body and its answer comes back as
// the response's bytes: neither is ever a script string in the program's own process, where
// nothing could wipe it.

(() => {
  const bridgeUrl = '@LOCKWREN_BRIDGE_URL@';
  if (bridgeUrl.startsWith('@')) return; // never given an address: nowhere to send
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  /** @param {string} detail */
  const reply = (detail) => {
    document.dispatchEvent(new CustomEvent('lockwren-reply', { detail }));
  };
  /** @param {unknown} value @returns {value is Record<string, unknown>} */
  const isPlainObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
  // JSON has no literal for an id that overflowed to Infinity; one that overflows again reads back
  // the same.
  /** @param {number} id */
  const idText = (id) => (Number.isFinite(id) ? JSON.stringify(id) : id > 0 ? '1e400' : '-1e400');
  /** @param {number} id @param {Record<string, unknown>} members */
  const header = (id, members) => {
    const rest = JSON.stringify(members).slice(1);
    return `{"id":${idText(id)}${rest === '}' ? '' : ','}${rest}`;
  };
  // The native side's answer under the call's own id: whatever the native side could read of the
  // id, the caller gets back the one it sent.
  /** @param {Uint8Array} body @param {number} id */
  const received = (body, id) => {
    const end = body.indexOf(10);
    const members = JSON.parse(decoder.decode(end < 0 ? body : body.subarray(0, end)));
    // Passed on as it came, a text of megabytes is not copied on its way to the page.
    if (members.id === id) return decoder.decode(body);
    delete members.id;
    return header(id, members) + (end < 0 ? '' : '\n' + decoder.decode(body.subarray(end + 1)));
  };
  // A call that the page asks to be padded ("padTo":N) crosses as the line "F<length>", the
  // call's bytes and zeros up to N bytes in all (../../src/web/bridge_message.h), so that WebKit's
  // copy of it gets pages of its own, which go back to the system when it is freed. The zeros
  // are a typed array's own: no script string, and nothing that the native side reads.
  const PAD_MOST = 64 * 1024 * 1024;
  /** @param {unknown} padTo */
  const isPadding = (padTo) => padTo === undefined || (Number.isSafeInteger(padTo) && Number(padTo) >= 0 && Number(padTo) <= PAD_MOST);
  /** @param {string} message @param {number | undefined} padTo @returns {Uint8Array<ArrayBuffer>} */
  const bodyOf = (message, padTo) => {
    const bytes = encoder.encode(message);
    const line = encoder.encode(`F${bytes.length}\n`);
    if (padTo === undefined || line.length + bytes.length >= padTo) return bytes;
    const body = new Uint8Array(padTo);
    body.set(line);
    body.set(bytes, line.length);
    return body;
  };
  /** @param {Uint8Array<ArrayBuffer>} body @returns {Promise<Uint8Array>} */
  const request = async (body) => {
    const response = await fetch(bridgeUrl, {
      method: 'POST',
      body,
      cache: 'no-store',
      credentials: 'omit',
    });
    if (!response.ok) throw new Error('invalid command answer');
    // The native side may follow the answer with filler (../../src/web/bridge_relay.h).
    const bytes = await response.arrayBuffer();
    const length = Number(response.headers.get('Lockwren-Answer-Length') ?? Number.NaN);
    return new Uint8Array(bytes, 0, Number.isInteger(length) && length <= bytes.byteLength ? length : bytes.byteLength);
  };
  // A large answer comes in parts (../../src/web/answer_parts.h): the first starts with the line
  // "P<token>,<count>,<size>", and the others are fetched side by side, for several responses
  // cross faster than one.
  const PARTS = /^P(\d+),(\d+),(\d+)$/;
  // A large answer may have reached the page whole beside the bridge, as its "lockwren-reply"
  // (../../src/web/bridge_relay.h): the response is then the line "C" alone, and the relay
  // answers nothing more for the call.
  /** @param {string} message @param {number | undefined} padTo @returns {Promise<Uint8Array | null>} */
  const post = async (message, padTo) => {
    const first = await request(bodyOf(message, padTo));
    if (first.length === 2 && first[0] === 0x43 && first[1] === 10) return null;
    if (first[0] !== 0x50) return first;
    const end = first.indexOf(10);
    const line = PARTS.exec(decoder.decode(first.subarray(0, Math.max(end, 0))));
    if (end < 0 || !line) throw new Error('invalid command answer');
    const [token, count, size] = [Number(line[1]), Number(line[2]), Number(line[3])];
    const rest = await Promise.all(
      Array.from({ length: count - 1 }, (_, index) => request(encoder.encode(`{"part":[${token},${index + 1}]}`))),
    );
    const parts = [first.subarray(end + 1), ...rest];
    if (parts.reduce((total, part) => total + part.length, 0) !== size) throw new Error('invalid command answer');
    const whole = new Uint8Array(size);
    parts.reduce((at, part) => (whole.set(part, at), at + part.length), 0);
    return whole;
  };
  // A call as the page's client writes it (an id, a name, arguments that are all texts or null,
  // the name of the text argument when a text follows, and the length to pad to) goes on
  // unchanged, so a text of megabytes is not copied here. Any other call is written anew: the
  // native side then reads the same as from a call the page's client would have written.
  /** @param {Record<string, unknown>} call */
  const asWritten = (call) =>
    Object.keys(call).every((key) => ['id', 'name', 'args', 'text', 'padTo'].includes(key)) &&
    isPlainObject(call.args) &&
    Object.values(call.args).every((value) => value === null || typeof value === 'string');
  /** @param {Record<string, unknown>} call @param {boolean} hasText */
  const isCall = (call, hasText) =>
    typeof call.name === 'string' &&
    ('text' in call) === hasText &&
    (!hasText || (typeof call.text === 'string' && isPlainObject(call.args)));
  /** @param {string} text @returns {unknown} */
  const parse = (text) => {
    try {
      return JSON.parse(text);
    } catch {
      return undefined;
    }
  };

  // Calls reach the native side one at a time, in the order the page made them: a later save can
  // never be overtaken by an earlier one, and a load always sees every save made before it.
  let queue = Promise.resolve();
  // The commands that the native side runs on a thread of their own, for their work may take
  // minutes, and those it answers when there is something to answer, a browser's next request
  // (Command::runs_apart and Command::run_later in ../../src/main/command_table.h; a test there
  // checks that this list names the same). They read nothing that a save changes, so they go
  // beside the queue, and the calls made meanwhile are not held behind them; their answers may then come after later calls' answers,
  // each under its own id.
  const APART = ['read_kdbx', 'next_browser_request'];

  document.addEventListener('lockwren-invoke', (event) => {
    const detail = /** @type {CustomEvent<unknown>} */ (event).detail;
    if (typeof detail !== 'string') return;
    const end = detail.indexOf('\n');
    let call = parse(end < 0 ? detail : detail.slice(0, end));
    let hasText = end >= 0;
    if (call === undefined && hasText) {
      call = parse(detail); // a plain call written over several lines
      hasText = false;
    }
    if (!isPlainObject(call) || typeof call.id !== 'number') return; // nobody to answer
    const id = call.id;
    /** @param {string} error */
    const refuse = (error) => reply(header(id, { ok: false, error }));
    // A call without a name, a text that the header does not name (or names for arguments that are
    // no object), a named text that does not follow and a length to pad to that is no whole number
    // of bytes up to PAD_MOST are refused here.
    if (!isCall(call, hasText) || !isPadding(call.padTo)) {
      refuse('invalid command message');
      return;
    }
    const text = hasText ? detail.slice(end + 1) : null;
    // The call as it goes to the native side.
    const message = () => {
      if (asWritten(call)) return detail;
      const args = call.args === undefined ? {} : call.args;
      const written = hasText ? { name: call.name, args, text: call.text } : { name: call.name, args };
      return header(id, written) + (text === null ? '' : '\n' + text);
    };
    const apart = APART.includes(String(call.name));
    const padTo = /** @type {number | undefined} */ (call.padTo);
    const send = async () => {
      const answer = await post(message(), padTo);
      if (answer !== null) reply(received(answer, id));
    };
    const sent = () =>
      send().catch((/** @type {{ message?: unknown } | undefined} */ error) =>
        refuse(String(error && error.message !== undefined ? error.message : error)),
      );
    if (apart) void sent();
    else queue = queue.then(sent);
  });
})();
