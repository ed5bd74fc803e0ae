/*
 * Moves one answer at a time from the program to the page's web process through shared memory,
 * with a message that carries only its size and a file descriptor. The extension's folder is set
 * on the web context first; the ready message that then arrives from a page marks its view, and
 * callers look for that mark before handing anything over. The memory file lives from the send
 * until the reply comes back, and its destructor wipes it.
 */
#include "platform/page_answers_gtk.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <system_error>

#include "core/log.h"
#include "core/wipe.h"
#include "os/unix_socket.h"
#include "platform/page_extension_gtk.h"

namespace lockwren::platform {
namespace {

constexpr const char* kReadyKey = "lockwren-page-extension-ready";

// A sealed memory file holding a copy of an answer; its pages are wiped when it is let go.
class AnswerFile {
 public:
  // An empty answer leaves the object not ready, since mmap refuses a length of 0.
  explicit AnswerFile(const std::string& answer) : size_(answer.size()) {
    fd_ = memfd_create("lockwren-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd_ < 0) return;
    // The size is set before the seals, which then forbid changing it, so neither process can lose
    // pages under its mapping. Writing stays unsealed: the copy below and the wiping on both sides
    // need it.
    if (ftruncate(fd_, static_cast<off_t>(size_)) != 0 ||
        fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
      close_file();
      return;
    }
    void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (mapped == MAP_FAILED) {
      close_file();
      return;
    }
    data_ = static_cast<char*>(mapped);
    std::memcpy(data_, answer.data(), size_);
  }
  AnswerFile(const AnswerFile&) = delete;
  AnswerFile& operator=(const AnswerFile&) = delete;
  ~AnswerFile() {
    if (data_ != nullptr) {
      explicit_bzero(data_, size_);
      munmap(data_, size_);
    }
    close_file();
  }

  bool ready() const { return data_ != nullptr; }
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }

 private:
  void close_file() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::size_t size_;
  int fd_ = -1;
  char* data_ = nullptr;
};

// The page's extension has handled the answer once it replies; the file is wiped then. The page
// has its answer either way: the extension answers the call with an error when it could not
// hand it over (page_extension_gtk.h).
void on_replied(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the ownership that hand_whole_answer released, so the file is wiped on success and
  // failure alike.
  std::unique_ptr<AnswerFile> file(static_cast<AnswerFile*>(data));
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  const bool delivered = reply != nullptr && g_strcmp0(webkit_user_message_get_name(reply),
                                                       kAnswerDeliveredMessage) == 0;
  if (reply != nullptr) g_object_unref(reply);
  if (!delivered) {
    LOCKWREN_LOG_WARN(log::kTargetRoot, "A large answer could not be handed to the page whole");
  }
}

gboolean on_view_message(WebKitWebView* view, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kPageReadyMessage) != 0) return FALSE;
  // The mark stays on this view object; a view made later starts without it and waits for its own
  // page's message.
  g_object_set_data(G_OBJECT(view), kReadyKey, GINT_TO_POINTER(1));
  return TRUE;
}

}  // namespace

std::filesystem::path page_extensions_dir() {
  const std::filesystem::path program = os::program_path(getpid());
  if (program.empty()) return {};
  for (const std::filesystem::path& dir :
       {program.parent_path() / "web-process",
        program.parent_path() / LOCKWREN_PAGE_EXTENSIONS_FROM_PROGRAM}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(dir / kPageExtensionFile, error)) {
      return dir.lexically_normal();
    }
  }
  return {};
}

void load_page_extension(WebKitWebContext* context, const std::string& app_page_start) {
  const std::filesystem::path dir = page_extensions_dir();
  // Without the extension no ready message comes, so takes_whole_answers stays false.
  if (dir.empty()) return;
  webkit_web_context_set_web_extensions_directory(context, dir.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(app_page_start.c_str()));
}

void watch_page_extension(WebKitWebView* view) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_view_message), nullptr);
}

bool takes_whole_answers(WebKitWebView* view) {
  return view != nullptr && g_object_get_data(G_OBJECT(view), kReadyKey) != nullptr;
}

std::optional<std::string> hand_whole_answer(WebKitWebView* view, std::string answer) {
  auto file = std::make_unique<AnswerFile>(answer);
  if (!file->ready()) return answer;
  GUnixFDList* fds = g_unix_fd_list_new();
  // The list keeps a duplicate of the descriptor, so the file still closes its own.
  if (g_unix_fd_list_append(fds, file->fd(), nullptr) < 0) {
    g_object_unref(fds);
    return answer;
  }
  // Wiped only past the last early return, because both failures above give the text back to the
  // caller.
  wipe(answer);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kWholeAnswerMessage, g_variant_new("(t)", static_cast<guint64>(file->size())), fds);
  g_object_unref(fds);
  // The file must outlive this call: its destructor zeroes the shared pages, which the extension
  // may not have read yet.
  webkit_web_view_send_message_to_page(view, message, nullptr, on_replied, file.release());
  return std::nullopt;
}

}  // namespace lockwren::platform
