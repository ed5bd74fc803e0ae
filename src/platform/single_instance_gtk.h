// The application's name on the session bus (GtkApplication uniqueness): registering it tells
// whether another connection owns it, and which process; the owner can be asked to show its
// window. Without a session bus the name counts as free.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/shell.h"

namespace lockwren::platform {

class SingleInstance {
 public:
  // After gtk_init, before any window. Whenever another start asks this program to show itself,
  // the window that `window` answers (if any yet) is brought to the front.
  SingleInstance(const std::string& application_id, std::function<GtkWidget*()> window);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  const BusName& bus() const { return bus_; }

  // Asks the name's owner to show its window; the request has left when this returns.
  void show_owner();

 private:
  static void on_activate(GApplication*, gpointer self);

  GtkApplication* application_ = nullptr;  // never released
  std::function<GtkWidget*()> window_;
  BusName bus_;
};

}  // namespace lockwren::platform
