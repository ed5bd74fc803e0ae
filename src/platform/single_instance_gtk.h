// One program per user: a second start does not open a second window on the same vault. Where a
// session bus exists, the running program is asked to bring its window to the front (GtkApplication
// uniqueness); in any case the instance lock decides, and a second start says so on standard error.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace lockwren::platform {

class SingleInstance {
 public:
  // After gtk_init, before any window. Whenever another start asks the running program to show
  // itself, the window that `window` answers (if any yet) is brought to the front.
  SingleInstance(const std::string& application_id, std::function<GtkWidget*()> window);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  // False when another instance runs: this one has done what it could and should end with 0.
  bool is_first() const { return first_; }

 private:
  static void on_activate(GApplication*, gpointer self);

  GtkApplication* application_ = nullptr;  // never released
  std::function<GtkWidget*()> window_;
  bool first_ = true;
};

}  // namespace lockwren::platform
