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
  // The native side's answer under the call's own id: whatever the native side could read of the
  // id, the caller gets back the one it sent.
  /** @param {unknown} answer @param {number} id */
  const stamped = (answer, id) => {
    if (typeof answer !== 'string') throw new Error('invalid command answer');
    const end = answer.indexOf('\n');
    const members = JSON.parse(end < 0 ? answer : answer.slice(0, end));
    delete members.id;
    return header(id, members) + (end < 0 ? '' : answer.slice(end));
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
    let message = detail;
    if (!asWritten(call)) {
      const args = call.args === undefined ? {} : call.args;
      const written = hasText ? { id, name: call.name, args, text: call.text } : { id, name: call.name, args };
      message = JSON.stringify(written) + (hasText ? detail.slice(end) : '');
    }
    channel
      .postMessage(message)
      .then((answer) => reply(stamped(answer, id)))
      .catch((/** @type {{ message?: unknown } | undefined} */ error) =>
        refuse(String(error && error.message !== undefined ? error.message : error)),
      );
  });
})();
