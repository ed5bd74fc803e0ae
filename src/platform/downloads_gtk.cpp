#include "platform/downloads_gtk.h"

#include <gtk/gtk.h>

#include <string>

namespace lockwren::platform {
namespace {

constexpr const char* kEndKey = "lockwren-download-end";

// What one download has gathered so far; handed to the hooks when it ends.
struct Download {
  const DownloadHooks* hooks = nullptr;
  DownloadEnd end;
  bool ended = false;
};

Download* download_of(WebKitDownload* download) {
  return static_cast<Download*>(g_object_get_data(G_OBJECT(download), kEndKey));
}

// Ends the download once: the hooks place the file (or not) and tell the page.
void finish(WebKitDownload* download, DownloadEnd::How how, std::string reason = {}) {
  Download* state = download_of(download);
  if (state == nullptr || state->ended) return;
  state->ended = true;
  state->end.how = how;
  state->end.reason = std::move(reason);
  const std::string script = state->hooks->end(state->end);
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
}

void write_to(WebKitDownload* download, const char* target) {
  Download* state = download_of(download);
  std::string error;
  const std::optional<std::filesystem::path> staged = state->hooks->stage(state->end.name, error);
  if (!staged) {
    finish(download, DownloadEnd::How::failed, error);
    webkit_download_cancel(download);
    return;
  }
  state->end.staged = *staged;
  state->end.target = target;
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, staged->c_str());
}

void on_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  gchar* path = response == GTK_RESPONSE_ACCEPT
                    ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                    : nullptr;
  if (path != nullptr) {
    write_to(download, path);
    g_free(path);
  } else {
    if (response == GTK_RESPONSE_ACCEPT) {
      finish(download, DownloadEnd::How::failed, "not a local file");
    } else {
      finish(download, DownloadEnd::How::cancelled);
    }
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
  download_of(download)->end.name = name;
  const DownloadHooks& hooks = *download_of(download)->hooks;
  if (const auto target = hooks.chosen_target ? hooks.chosen_target(name) : std::nullopt) {
    write_to(download, target->c_str());
  } else {
    ask_where(download, name);
  }
  g_free(name);
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    finish(download, DownloadEnd::How::cancelled);
  } else {
    finish(download, DownloadEnd::How::failed, error != nullptr ? error->message : "");
  }
}

void on_finished(WebKitDownload* download, gpointer) {
  finish(download, DownloadEnd::How::finished);  // after "failed", nothing more happens
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer hooks) {
  auto* state = new Download;
  state->hooks = static_cast<const DownloadHooks*>(hooks);
  g_object_set_data_full(G_OBJECT(download), kEndKey, state,
                         [](gpointer data) { delete static_cast<Download*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void handle_downloads(WebKitWebContext* context, const DownloadHooks& hooks) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started),
                   const_cast<DownloadHooks*>(&hooks));
}

}  // namespace lockwren::platform
