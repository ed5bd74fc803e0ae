// The least a GTK + WebKitGTK program needs to show the interface: one window, one web view, one
// URL scheme answered from memory and a command handler that answers every call with false. The
// start-up benchmark runs it beside the program, on the same built interface files, and with
// --plain on a plain page: a card like the setup screen's in static HTML whose inline script sends
// the first command, the least any page can do.
//
//   lockwren-minimal-shell UI_DIST_DIR | --plain
//
// Prints "command NAME" on standard output for each command the page sends.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::map<std::string, std::string> g_files;  // by path, e.g. "/index.html"

const char* media_type(const std::string& path) {
  auto ends = [&](const char* suffix) {
    const std::string s(suffix);
    return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  auto file = g_files.find(path);
  if (file == g_files.end()) {
    path = "/index.html";
    file = g_files.find(path);
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(
      file->second.data(), static_cast<gssize>(file->second.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(file->second.size()),
                                   media_type(path));
  g_object_unref(stream);
}

constexpr const char* kPlainPage = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="UTF-8"><title>Lockwren</title><style>
body { margin: 0; font-family: sans-serif; }
.screen { min-height: 100vh; display: flex; align-items: center; justify-content: center;
  background: linear-gradient(135deg, #667eea 0%, #764ba2 100%); }
.card { width: 380px; padding: 36px 32px; background: #fff; border-radius: 16px;
  box-shadow: 0 20px 60px #0000004d; text-align: center; }
input, button { display: block; width: 100%; box-sizing: border-box; margin-top: 16px;
  padding: 10px; font-size: 15px; border-radius: 8px; }
input { border: 1px solid #dcdfe6; }
button { border: 0; color: #fff; background: #409eff; }
</style></head><body><div class="screen"><div class="card">
<h1>Lockwren</h1><p>智能密码管理器</p>
<input type="password" placeholder="输入强密码（8位以上）"><input type="password" placeholder="再次输入密码">
<button>创建密码库</button></div></div>
<script>document.dispatchEvent(new CustomEvent('lockwren-invoke',
  { detail: JSON.stringify({ id: 1, name: 'vault_exists' }) }));</script>
</body></html>)HTML";

// The page's calls arrive as a header line, possibly followed by a text.
constexpr const char* kRelay = R"JS(
document.addEventListener('lockwren-invoke', (event) => {
  const header = JSON.parse(String(event.detail).split('\n')[0]);
  window.webkit.messageHandlers.minimal.postMessage(header.name).then((value) => {
    document.dispatchEvent(new CustomEvent('lockwren-reply',
      { detail: JSON.stringify({ id: header.id, ok: true, value }) }));
  });
});)JS";

gboolean on_command(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  char* name = jsc_value_to_string(value);
  std::printf("command %s\n", name);
  std::fflush(stdout);
  g_free(name);
  JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(value), FALSE);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

bool read_files(const std::string& root, const std::string& below) {
  GDir* dir = g_dir_open((root + below).c_str(), 0, nullptr);
  if (dir == nullptr) return false;
  while (const char* name = g_dir_read_name(dir)) {
    const std::string path = below + "/" + name;
    if (g_file_test((root + path).c_str(), G_FILE_TEST_IS_DIR)) {
      read_files(root, path);
    } else {
      std::ifstream in(root + path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      g_files[path] = bytes.str();
    }
  }
  g_dir_close(dir);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--plain") {
    g_files["/index.html"] = kPlainPage;
  } else if (argc != 2 || !read_files(argv[1], "") || g_files.count("/index.html") == 0) {
    std::fprintf(stderr, "usage: lockwren-minimal-shell UI_DIST_DIR | --plain\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "lockwren", serve, nullptr, nullptr);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* relay =
      webkit_user_script_new(kRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_script_unref(relay);
  g_signal_connect(manager, "script-message-with-reply-received::minimal", G_CALLBACK(on_command),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "minimal",
                                                                         nullptr);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, nullptr));
  // Drawn without GPU compositing, as the program draws: under a software GL the compositing
  // path only costs time and memory.
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 920, 670);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "lockwren://app/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
