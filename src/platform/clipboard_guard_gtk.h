// Copied and selected secrets do not linger. When the web view puts text on the CLIPBOARD
// selection (a copy in the page) or on the PRIMARY selection (text selected in the page), the
// guard of that selection takes the text over, offers it again marked as a secret for clipboard
// history managers (x-kde-passwordManagerHint: secret), and clears it after a delay, when asked
// (the vault was locked) and when the program ends, but only while the selection still holds that
// text: whatever another program put there since stays. Every request for a selection that this
// program held is answered, also one that arrives as the selection is let go: it is refused.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace lockwren::platform {

class ClipboardGuard {
 public:
  // After gtk_init, on the main thread. `selection`: GDK_SELECTION_CLIPBOARD or
  // GDK_SELECTION_PRIMARY. `clear_seconds` is asked for the delay at each copy.
  ClipboardGuard(GdkAtom selection, std::function<unsigned()> clear_seconds);
  ClipboardGuard(const ClipboardGuard&) = delete;
  ClipboardGuard& operator=(const ClipboardGuard&) = delete;
  // Clears the clipboard if it still holds the guard's text.
  ~ClipboardGuard();

  // Clears the selection now if this program holds it (the guard's text, or the web view's that
  // the guard has not taken over yet).
  void clear();

 private:
  static void on_owner_change(GtkClipboard*, GdkEventOwnerChange* event, gpointer self);
  static void on_text(GtkClipboard*, const gchar* text, gpointer request);
  static void on_get(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner);
  static void on_clear(GtkClipboard*, gpointer owner);
  static gboolean on_delay_over(gpointer self);

  void offer(const char* text);
  void forget();

  GtkClipboard* clipboard_;
  GObject* owner_;  // identifies the guard's own offers; its data points back to the guard
  std::function<unsigned()> clear_seconds_;
  gulong owner_change_handler_ = 0;
  guint timer_ = 0;
  unsigned generation_ = 0;  // counts ownership changes, so a late text answer can tell it is stale
  bool offered_ = false;
  std::string text_;  // wiped when forgotten
};

}  // namespace lockwren::platform
