// The script that carries command calls from the page to the native side. It runs in an isolated
// script world of the app's own top frame only, the one world that can see the message handler:
// frames and pages that are not ours never get a way to the commands.
#pragma once

namespace lockwren::platform {

inline constexpr const char* kBridgeWorld = "lockwren-bridge";
inline constexpr const char* kBridgeHandler = "lockwren";

// The page asks with a "lockwren-invoke" event on the document whose detail is the JSON text
// {"id":N,"name":"...","args":{...}}; the answer comes back as a "lockwren-reply" event with
// {"id":N,"ok":true,"value":...} or {"id":N,"ok":false,"error":"..."}.
inline constexpr const char* kBridgeRelayScript = R"JS((() => {
  const channel = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.lockwren;
  if (!channel) return;
  const reply = (id, answerText) => {
    document.dispatchEvent(new CustomEvent('lockwren-reply', {
      detail: '{"id":' + id + ',' + answerText.slice(1),
    }));
  };
  // A call as the page's client writes it (an id, a name, and arguments that are all texts or
  // null) goes on unchanged: the native side reads the same name and arguments from it, and the
  // vault's texts of megabytes are not written out once more. Any other call is written anew.
  const asWritten = (text, request) =>
    typeof text === 'string' && Number.isFinite(request.id) &&
    Object.keys(request).every((key) => key === 'id' || key === 'name' || key === 'args') &&
    typeof request.args === 'object' && request.args !== null && !Array.isArray(request.args) &&
    Object.values(request.args).every((value) => value === null || typeof value === 'string');
  document.addEventListener('lockwren-invoke', (event) => {
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    if (!request || typeof request.id !== 'number' || typeof request.name !== 'string') return;
    const id = request.id;
    const args = request.args === undefined ? {} : request.args;
    const message = asWritten(event.detail, request)
      ? event.detail
      : JSON.stringify({ name: request.name, args });
    channel.postMessage(message).then(
      (answerText) => reply(id, answerText),
      (error) => reply(id, JSON.stringify({
        ok: false,
        error: String(error && error.message !== undefined ? error.message : error),
      })),
    );
  });
})();)JS";

}  // namespace lockwren::platform
