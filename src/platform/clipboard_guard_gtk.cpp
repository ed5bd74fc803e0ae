#include "platform/clipboard_guard_gtk.h"

#include <string_view>
#include <utility>

#include "crypto/secret_string.h"

namespace lockwren::platform {
namespace {

constexpr unsigned kClipboardClearSeconds = 30;
constexpr const char* kHintTarget = "x-kde-passwordManagerHint";
constexpr guint kTextInfo = 0;
constexpr guint kHintInfo = 1;

constexpr const char* kRefusesUnanswered = "lockwren-refuses-unanswered";

// One text request in flight: the guard and the ownership generation it was asked in.
struct TextRequest {
  ClipboardGuard* guard;
  unsigned generation;
};

// GTK answers a selection request only while it still holds that selection: one that was on its
// way when the selection was let go (the delay, a lock) gets no answer at all, and the program
// asking waits for ever. Runs after GTK's own handler, and only when that one left the request
// unanswered: it is refused, as if it had come a moment later.
gboolean refuse_unanswered(GtkWidget* widget, GdkEventSelection* event, gpointer) {
  if (event->requestor == nullptr) return FALSE;  // the asking window is gone: nobody to answer
  gdk_selection_send_notify_for_display(gtk_widget_get_display(widget), event->requestor,
                                        event->selection, event->target, GDK_NONE, event->time);
  return TRUE;
}

// `owner`, a window of this process that holds a selection, belongs to the widget that GTK's
// clipboards offer through (the guard's and the web view's alike); it refuses what GTK leaves.
void refuse_unanswered_requests(GdkWindow* owner) {
  gpointer data = nullptr;
  gdk_window_get_user_data(owner, &data);
  if (data == nullptr || g_object_get_data(G_OBJECT(data), kRefusesUnanswered) != nullptr) return;
  g_signal_connect_after(data, "selection-request-event", G_CALLBACK(refuse_unanswered), nullptr);
  g_object_set_data(G_OBJECT(data), kRefusesUnanswered, GINT_TO_POINTER(1));
}

}  // namespace

ClipboardGuard::ClipboardGuard(GdkAtom selection, std::function<unsigned()> clear_seconds)
    : clipboard_(gtk_clipboard_get(selection)),
      owner_(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))),
      clear_seconds_(std::move(clear_seconds)) {
  g_object_set_data(owner_, "guard", this);
  owner_change_handler_ =
      g_signal_connect(clipboard_, "owner-change", G_CALLBACK(on_owner_change), this);
}

ClipboardGuard::~ClipboardGuard() {
  g_signal_handler_disconnect(clipboard_, owner_change_handler_);
  if (offered_) {
    gtk_clipboard_clear(clipboard_);  // calls on_clear, which forgets the text
    gdk_display_flush(gdk_display_get_default());
  }
  forget();
  g_object_set_data(owner_, "guard", nullptr);
  g_object_unref(owner_);
}

void ClipboardGuard::clear() {
  generation_ += 1;  // a text answer still on its way is stale
  // GTK lets go of the selection only where this process (the guard or the web view) holds it.
  gtk_clipboard_clear(clipboard_);
  forget();
}

// The selection changed hands. A window of this process that is not the guard's offer is the web
// view's copy: its text is taken over. Anyone else's text is left alone.
void ClipboardGuard::on_owner_change(GtkClipboard* clipboard, GdkEventOwnerChange* event,
                                     gpointer self) {
  auto* guard = static_cast<ClipboardGuard*>(self);
  guard->generation_ += 1;
  GdkWindow* owner = event->owner;
  if (owner == nullptr || gdk_window_get_window_type(owner) == GDK_WINDOW_FOREIGN) return;
  refuse_unanswered_requests(owner);
  if (gtk_clipboard_get_owner(clipboard) == guard->owner_) return;
  gtk_clipboard_request_text(clipboard, on_text, new TextRequest{guard, guard->generation_});
}

void ClipboardGuard::on_text(GtkClipboard*, const gchar* text, gpointer data) {
  auto* request = static_cast<TextRequest*>(data);
  ClipboardGuard* guard = request->guard;
  const bool current = request->generation == guard->generation_;
  delete request;
  if (current && text != nullptr) guard->offer(text);
}

void ClipboardGuard::offer(const char* text) {
  // GTK does not call on_clear when the same owner offers again: the old text goes here.
  forget();
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, kTextInfo);
  gtk_target_list_add(list, gdk_atom_intern_static_string(kHintTarget), 0, kHintInfo);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  // Taking ownership makes the web view (or an earlier offer of ours) let go first.
  const bool taken = gtk_clipboard_set_with_owner(clipboard_, targets, static_cast<guint>(count),
                                                  on_get, on_clear, owner_) != FALSE;
  gtk_target_table_free(targets, count);
  if (!taken) return;
  text_.assign(text);
  offered_ = true;
  timer_ = g_timeout_add_seconds(clear_seconds_(), on_delay_over, this);
}

void ClipboardGuard::on_get(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner) {
  auto* guard = static_cast<ClipboardGuard*>(g_object_get_data(G_OBJECT(owner), "guard"));
  if (guard == nullptr) return;
  if (info == kHintInfo) {
    constexpr std::string_view kSecret = "secret";
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(kSecret.data()),
                           static_cast<gint>(kSecret.size()));
  } else {
    gtk_selection_data_set_text(data, guard->text_.c_str(), static_cast<gint>(guard->text_.size()));
  }
}

// Someone else took the clipboard, or the guard cleared it: the text is no longer offered.
void ClipboardGuard::on_clear(GtkClipboard*, gpointer owner) {
  auto* guard = static_cast<ClipboardGuard*>(g_object_get_data(G_OBJECT(owner), "guard"));
  if (guard != nullptr) guard->forget();
}

gboolean ClipboardGuard::on_delay_over(gpointer self) {
  auto* guard = static_cast<ClipboardGuard*>(self);
  guard->timer_ = 0;
  if (guard->offered_) gtk_clipboard_clear(guard->clipboard_);
  return G_SOURCE_REMOVE;
}

void ClipboardGuard::forget() {
  offered_ = false;
  if (timer_ != 0) {
    g_source_remove(timer_);
    timer_ = 0;
  }
  crypto::wipe(text_);
}

}  // namespace lockwren::platform
