// @ts-check
// The relay between the page and the native side. The program injects it into an isolated script
// world of its own top frame only, the one world that can see the message handler: frames and
// pages that are not the app's never get a way to the commands.
//
// The page asks with a "lockwren-invoke" event on the document whose detail is a call as
// ../bridgeMessage.ts writes it: a JSON header {"id":N,"name":"...","args":{...}}, possibly
// followed by a line break and the raw text of one argument. Every call with a numeric id is
// answered exactly once, as a "lockwren-reply" event whose detail carries that same id.

/** @typedef {{ postMessage(message: string): Promise<unknown> }} Channel */

(() => {
  const handlers = /** @type {{ webkit?: { messageHandlers?: { lockwren?: Channel } } }} */ (
    /** @type {unknown} */ (window)
  );
  const channel = handlers.webkit?.messageHandlers?.lockwren;
  if (!channel) return;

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
  // The large text held with the native side (../../src/web/shared_text.h): a text that holds it,
  // or lies inside it, crosses as what is left of it and a splice [token, from, length, at].
  const SHARED_MIN = 64 * 1024;
  const PROBE = 64;
  let shared = { token: 0, text: '' };
  /** @param {string} text */
  const isAscii = (text) => !/[^\x00-\x7f]/.test(text);
  /** @param {string} whole @param {string} part */
  const findWhole = (whole, part) => {
    const at = whole.indexOf(part.slice(0, PROBE));
    return at >= 0 && whole.startsWith(part, at) ? at : -1;
  };
  /** @param {string} text @returns {[number, number, number, number] | null} */
  const findShared = (text) => {
    if (shared.token === 0 || text.length < SHARED_MIN) return null;
    if (text.length >= shared.text.length) {
      const at = findWhole(text, shared.text);
      return at >= 0 && isAscii(text.slice(0, at)) ? [shared.token, 0, shared.text.length, at] : null;
    }
    const from = findWhole(shared.text, text);
    return from >= 0 ? [shared.token, from, text.length, 0] : null;
  };
  /** @param {string} text @param {unknown} splice */
  const restore = (text, splice) => {
    const counts = Array.isArray(splice) && splice.length === 4 && splice.every((n) => Number.isSafeInteger(n) && n >= 0);
    const [token, from, length, at] = counts ? splice : [0, 0, 0, 0];
    if (token === 0 || token !== shared.token || from + length > shared.text.length || at > text.length) {
      throw new Error('invalid command answer');
    }
    return text.slice(0, at) + shared.text.slice(from, from + length) + text.slice(at);
  };
  // The native side's answer under the call's own id, its text whole again: whatever the native
  // side could read of the id, the caller gets back the one it sent. Null when the native side
  // asks for the call in full.
  /** @param {unknown} answer @param {number} id */
  const received = (answer, id) => {
    if (typeof answer !== 'string') throw new Error('invalid command answer');
    const end = answer.indexOf('\n');
    const members = JSON.parse(end < 0 ? answer : answer.slice(0, end));
    if (members.resend === true) return null;
    const { splice, kept } = members;
    // Passed on as it came, a text of megabytes is not copied on its way to the page.
    if (members.id === id && splice === undefined && kept === undefined) return answer;
    delete members.id;
    delete members.splice;
    delete members.kept;
    let text = end < 0 ? null : answer.slice(end + 1);
    if (splice !== undefined) {
      if (text === null) throw new Error('invalid command answer');
      text = restore(text, splice);
    }
    if (typeof kept === 'number' && text !== null) shared = { token: kept, text };
    return header(id, members) + (text === null ? '' : '\n' + text);
  };
  // A call as the page's client writes it (an id, a name, arguments that are all texts or null,
  // and the name of the text argument when a text follows) goes on unchanged, so a text of
  // megabytes is not copied here. Any other call is written anew: the native side then reads the
  // same as from a call the page's client would have written.
  /** @param {Record<string, unknown>} call */
  const asWritten = (call) =>
    Object.keys(call).every((key) => ['id', 'name', 'args', 'text'].includes(key)) &&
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

  // Calls reach the native side one at a time, in the order the page made them: a call that has
  // to be sent again in full goes before any later call, so a later save can never be overtaken
  // by an earlier one, and a load always sees every save made before it.
  let queue = Promise.resolve();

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
    // no object) and a named text that does not follow are refused here.
    if (!isCall(call, hasText)) {
      refuse('invalid command message');
      return;
    }
    const text = hasText ? detail.slice(end + 1) : null;
    // The call as it goes to the native side; with `sharing`, the shared text left out of it.
    /** @param {boolean} sharing */
    const message = (sharing) => {
      /** @type {Record<string, unknown>} */
      const members = sharing && shared.token !== 0 ? { held: shared.token } : {};
      const splice = sharing && text !== null ? findShared(text) : null;
      if (splice) members.splice = splice;
      if (asWritten(call) && Object.keys(members).length === 0) return { sent: detail, spliced: false };
      const args = call.args === undefined ? {} : call.args;
      const written = hasText ? { name: call.name, args, text: call.text } : { name: call.name, args };
      const rest = splice && text !== null ? text.slice(0, splice[3]) + text.slice(splice[3] + splice[2]) : text;
      return { sent: header(id, { ...written, ...members }) + (rest === null ? '' : '\n' + rest), spliced: splice !== null };
    };
    // A native side that no longer holds the spliced text asks for the call in full, once.
    /** @param {boolean} sharing @returns {Promise<void>} */
    const post = (sharing) => {
      const { sent, spliced } = message(sharing);
      return channel.postMessage(sent).then((answer) => {
        const written = received(answer, id);
        if (written !== null) return reply(written);
        shared = { token: 0, text: '' };
        if (!spliced) throw new Error('invalid command answer');
        return post(false);
      });
    };
    queue = queue.then(() =>
      post(true).catch((/** @type {{ message?: unknown } | undefined} */ error) =>
        refuse(String(error && error.message !== undefined ? error.message : error)),
      ),
    );
  });
})();
