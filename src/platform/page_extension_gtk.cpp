// The program's web process extension: WebKitGTK loads it into each web process of the program's
// view (page_extensions_dir), where it hands large answers to the page whole
// (page_extension_gtk.h). WebKit carries a response of the app's scheme to the page in blocks
// of 8 KiB, at a cost per block; the 23 MB document of 50,000 + 50,000 records took some 130 ms
// that way, in parts side by side, and takes a few here.
//
// An answer reaches only the main frame of a page of the app's scheme, whose start the program
// passes as the extension's initialization data, as the very text the relay would have given
// it; the bytes it was read from are wiped at once, in the page and in the memory file.
#include "platform/page_extension_gtk.h"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>
#include <string_view>

#include "web/answer_id.h"

namespace {

using lockwren::platform::kAnswerDeliveredMessage;
using lockwren::platform::kAnswerRefusedMessage;
using lockwren::platform::kPageReadyMessage;
using lockwren::platform::kWholeAnswerEvent;
using lockwren::platform::kWholeAnswerMessage;

std::string& app_page_start() {
  static std::string start;
  return start;
}

// The file's bytes, mapped; wiped and unmapped when let go.
class SharedBytes {
 public:
  SharedBytes(int fd, std::size_t size) : size_(size) {
    struct stat file {};
    if (size == 0 || fstat(fd, &file) != 0 || static_cast<std::size_t>(file.st_size) < size) return;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) data_ = static_cast<char*>(mapped);
  }
  SharedBytes(const SharedBytes&) = delete;
  SharedBytes& operator=(const SharedBytes&) = delete;
  ~SharedBytes() {
    if (data_ == nullptr) return;
    explicit_bzero(data_, size_);
    munmap(data_, size_);
  }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_;
};

constexpr const char* kMainFrameKey = "lockwren-main-frame";

// Each page's main frame, as its main world's window is made for each document.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_object_set_data_full(G_OBJECT(page), kMainFrameKey, g_object_ref(frame), g_object_unref);
}

// The page's main world, for as long as the caller holds it; nothing before its first document.
JSCContext* main_world(WebKitWebPage* page) {
  auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), kMainFrameKey));
  return frame != nullptr ? webkit_frame_get_js_context(frame) : nullptr;
}

// Dispatches a kWholeAnswerEvent event whose detail is `answer`: a text as it is, or a byte array
// read as UTF-8 (the engine's own reader is the fastest at it); false when the dispatch failed.
bool dispatch_answer(JSCContext* context, JSCValue* answer) {
  const std::string script =
      std::string("(answer) => document.dispatchEvent(new CustomEvent('") + kWholeAnswerEvent +
      "', { detail: typeof answer === 'string' ? answer : new TextDecoder().decode(answer) }))";
  JSCValue* dispatch = jsc_context_evaluate(context, script.c_str(), -1);
  JSCValue* result = jsc_value_function_call(dispatch, JSC_TYPE_VALUE, answer, G_TYPE_NONE);
  const bool dispatched = jsc_context_get_exception(context) == nullptr;
  if (!dispatched) jsc_context_clear_exception(context);
  if (result != nullptr) g_object_unref(result);
  g_object_unref(dispatch);
  return dispatched;
}

// Gives the page the answer as the relay would: its bytes are copied into a byte array of the
// page's main world, read into the event's text there, and wiped; false when it could not whole.
bool give_to_page(JSCContext* context, const SharedBytes& bytes) {
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, bytes.size());
  if (jsc_context_get_exception(context) != nullptr)
    jsc_context_clear_exception(context);  // no room
  if (array == nullptr || !jsc_value_is_typed_array(array)) {
    if (array != nullptr) g_object_unref(array);
    return false;
  }
  gsize length = 0;
  void* data = jsc_value_typed_array_get_data(array, &length);
  bool given = data != nullptr && length == bytes.size();
  if (given) {
    std::memcpy(data, bytes.data(), bytes.size());
    given = dispatch_answer(context, array);
    data = jsc_value_typed_array_get_data(array, &length);
  }
  if (data != nullptr) explicit_bzero(data, length);
  g_object_unref(array);
  return given;
}

// Answers the call with an error, as the relay answers one whose answer it could not read.
void refuse_in_page(JSCContext* context, std::string_view id) {
  if (id.empty()) return;
  const std::string answer =
      "{\"id\":" + std::string(id) + ",\"ok\":false,\"error\":\"invalid command answer\"}";
  JSCValue* text = jsc_value_new_string(context, answer.c_str());
  dispatch_answer(context, text);
  g_object_unref(text);
}

bool deliver(WebKitWebPage* page, WebKitUserMessage* message) {
  const char* uri = webkit_web_page_get_uri(page);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (uri == nullptr || app_page_start().empty() ||
      !g_str_has_prefix(uri, app_page_start().c_str()) || parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(t)")) || fds == nullptr ||
      g_unix_fd_list_get_length(fds) != 1) {
    return false;
  }
  guint64 size = 0;
  g_variant_get(parameters, "(t)", &size);
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return false;
  const SharedBytes bytes(fd, size);
  close(fd);
  JSCContext* context = main_world(page);
  if (bytes.data() == nullptr || context == nullptr) {
    if (context != nullptr) g_object_unref(context);
    return false;
  }
  const bool given = give_to_page(context, bytes);
  if (!given) {
    refuse_in_page(context,
                   lockwren::web::answer_id_text(std::string_view(bytes.data(), bytes.size())));
  }
  g_object_unref(context);
  return given;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kWholeAnswerMessage) != 0) return FALSE;
  const bool delivered = deliver(page, message);
  webkit_user_message_send_reply(
      message, webkit_user_message_new(delivered ? kAnswerDeliveredMessage : kAnswerRefusedMessage,
                                       nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kPageReadyMessage, nullptr),
                                       nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  auto* start = const_cast<GVariant*>(data);
  if (start != nullptr && g_variant_is_of_type(start, G_VARIANT_TYPE_STRING)) {
    app_page_start() = g_variant_get_string(start, nullptr);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
