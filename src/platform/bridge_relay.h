// The script that carries command calls from the page to the native side. It runs in an isolated
// script world of the app's own top frame only, the one world that can see the message handler:
// frames and pages that are not ours never get a way to the commands.
#pragma once

namespace lockwren::platform {

inline constexpr const char* kBridgeWorld = "lockwren-bridge";
inline constexpr const char* kBridgeHandler = "lockwren";

// The page asks with a "lockwren-invoke" event on the document whose detail is a call as
// main/bridge_message.h describes it: a JSON header {"id":N,"name":"...","args":{...}}, possibly
// followed by a line break and the raw text of one argument. The native side answers with the
// call's id in its answer, which goes back to the page unchanged as a "lockwren-reply" event.
inline constexpr const char* kBridgeRelayScript = R"JS((() => {
  const channel = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.lockwren;
  if (!channel) return;
  const reply = (detail) => {
    document.dispatchEvent(new CustomEvent('lockwren-reply', { detail }));
  };
  const isPlainObject = (value) =>
    typeof value === 'object' && value !== null && !Array.isArray(value);
  // A call as the page's client writes it (an id, a name, arguments that are all texts or null,
  // and the name of the text argument when a text follows) goes on unchanged, so a text of
  // megabytes is not copied here. Any other call is written anew: the native side then reads the
  // same as from a call the page's client would have written.
  const asWritten = (header, hasText) =>
    Object.keys(header).every((key) => ['id', 'name', 'args', 'text'].includes(key)) &&
    isPlainObject(header.args) &&
    Object.values(header.args).every((value) => value === null || typeof value === 'string') &&
    (typeof header.text === 'string') === hasText;
  const parseHeader = (text) => {
    try {
      return JSON.parse(text);
    } catch (_) {
      return undefined;
    }
  };
  document.addEventListener('lockwren-invoke', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const end = detail.indexOf('\n');
    let header = parseHeader(end < 0 ? detail : detail.slice(0, end));
    let hasText = end >= 0;
    if (header === undefined && hasText) {
      header = parseHeader(detail);  // a plain call written over several lines
      hasText = false;
    }
    if (!header || typeof header.id !== 'number' || typeof header.name !== 'string') return;
    const id = header.id;
    const refuse = (error) => reply(JSON.stringify({ id, ok: false, error }));
    // A text that the header does not name, or names for arguments that are no object, is no
    // call; it is answered here, since the native side could not tell which call it was.
    if (hasText && (typeof header.text !== 'string' || !isPlainObject(header.args))) {
      refuse('invalid command message');
      return;
    }
    let message = detail;
    if (!asWritten(header, hasText)) {
      const args = header.args === undefined ? {} : header.args;
      const call = hasText ? { id, name: header.name, args, text: header.text } : { id, name: header.name, args };
      message = JSON.stringify(call) + (hasText ? detail.slice(end) : '');
    }
    channel.postMessage(message).then(reply, (error) =>
      refuse(String(error && error.message !== undefined ? error.message : error)));
  });
})();)JS";

}  // namespace lockwren::platform
