#include "platform/downloads_gtk.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "storage/os_error.h"

namespace lockwren::platform {
namespace {

constexpr const char* kTargetKey = "lockwren-download-target";

// Where one download goes. WebKit writes into a temporary file beside the chosen one, made
// owner-only by us; only a complete file is renamed into place.
struct Target {
  std::string name;  // the suggested file name, as the page gave it
  std::string path;
  std::string part;
  bool ended = false;
};

Target* target_of(WebKitDownload* download) {
  return static_cast<Target*>(g_object_get_data(G_OBJECT(download), kTargetKey));
}

// Tells the page how its download ended, as a DOM event in its own world.
void report(WebKitDownload* download, const char* outcome, const std::string& reason) {
  Target* target = target_of(download);
  if (target == nullptr || target->ended) return;
  target->ended = true;
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view == nullptr) return;
  const nlohmann::json detail = {{"file", target->name}, {"outcome", outcome}, {"reason", reason}};
  const std::string script = "document.dispatchEvent(new CustomEvent('lockwren-download',{detail:" +
                             detail.dump(-1, ' ', true) + "}))";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void fail(WebKitDownload* download, const std::string& reason) {
  report(download, "failed", reason);
  webkit_download_cancel(download);
}

void write_to(WebKitDownload* download, const std::string& path) {
  Target* target = target_of(download);
  gchar* directory = g_path_get_dirname(path.c_str());
  gchar* base = g_path_get_basename(path.c_str());
  std::string part = std::string(directory) + "/." + base + ".XXXXXX";
  g_free(directory);
  g_free(base);
  const int fd = g_mkstemp_full(part.data(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    fail(download, storage::os_error_text(errno));
    return;
  }
  close(fd);
  target->path = path;
  target->part = part;
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, part.c_str());
}

void on_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (path != nullptr) {
      write_to(download, path);
      g_free(path);
    } else {
      fail(download, "not a local file");
    }
  } else {
    report(download, "cancelled", "");
    webkit_download_cancel(download);
  }
  g_object_unref(dialog);
  g_object_unref(download);
}

void ask_where(WebKitDownload* download, const char* suggested) {
  GtkWindow* parent = nullptr;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(top)) parent = GTK_WINDOW(top);
  }
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("保存文件", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "保存", "取消");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  gtk_file_chooser_set_current_name(files, suggested);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  g_signal_connect(chooser, "response", G_CALLBACK(on_chosen), g_object_ref(download));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  gchar* name =
      g_path_get_basename(suggested != nullptr && *suggested != '\0' ? suggested : "download");
  target_of(download)->name = name;
#ifdef LOCKWREN_AUTOMATION
  // Test builds only: the end-to-end tests name a directory instead of answering a dialog.
  if (const char* directory = g_getenv("LOCKWREN_DOWNLOAD_DIR")) {
    write_to(download, std::string(directory) + "/" + name);
    g_free(name);
    return TRUE;
  }
#endif
  ask_where(download, name);
  g_free(name);
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  Target* target = target_of(download);
  if (!target->part.empty()) std::remove(target->part.c_str());
  const bool cancelled =
      g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  if (cancelled) {
    report(download, "cancelled", "");
  } else {
    report(download, "failed", error != nullptr ? error->message : "unknown error");
  }
}

void on_finished(WebKitDownload* download, gpointer) {
  Target* target = target_of(download);
  if (target->ended) return;  // "failed" came first
  if (std::rename(target->part.c_str(), target->path.c_str()) != 0) {
    const int error = errno;
    std::remove(target->part.c_str());
    report(download, "failed", storage::os_error_text(error));
    return;
  }
  report(download, "finished", "");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_object_set_data_full(G_OBJECT(download), kTargetKey, new Target,
                         [](gpointer data) { delete static_cast<Target*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void handle_downloads(WebKitWebContext* context) {
  // WebKit's network process writes a download's file itself, replacing the one made for it, with
  // the mode its umask allows; start-up makes that umask owner-only (see main/app.cpp).
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace lockwren::platform
