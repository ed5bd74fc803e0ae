// The application's name on the session bus (GApplication uniqueness). A start that goes on takes
// the name once its first screen is drawn, on a thread of its own, so the bus never stands
// between spawn and that screen; a start that finds another Lockwren asks the name's owner,
// through a stand-in that never takes the name itself, to show its window. Without a session bus
// the name counts as free.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/shell.h"

namespace lockwren::platform {

// The name as held by this running program: whenever another start asks it to show itself, the
// window that `window` answers (if any yet) is brought to the front.
class OwnedName {
 public:
  // On the main thread, after gtk_init.
  OwnedName(const std::string& application_id, std::function<GtkWidget*()> window);
  OwnedName(const OwnedName&) = delete;
  OwnedName& operator=(const OwnedName&) = delete;
  ~OwnedName();

  // Registers the name and reads who owns it. Waits on the bus, so it may run on any thread while
  // the main loop goes on; the requests to show the window arrive on the main loop.
  void take();
  // Once take() has returned.
  const BusName& bus() const { return bus_; }

 private:
  static void on_activate(GApplication*, gpointer self);

  GApplication* application_ = nullptr;  // never released
  std::string application_id_;
  std::function<GtkWidget*()> window_;
  BusName bus_;
};

// The running program as a second start sees it, through a stand-in registered under its name.
class RunningInstance {
 public:
  // After gtk_init, before any window. Waits on the bus.
  explicit RunningInstance(const std::string& application_id);
  RunningInstance(const RunningInstance&) = delete;
  RunningInstance& operator=(const RunningInstance&) = delete;
  ~RunningInstance();

  const BusName& bus() const { return bus_; }

  // Asks the name's owner to show its window; the request has left when this returns.
  void show_owner();

 private:
  GtkApplication* application_ = nullptr;  // never released
  BusName bus_;
};

}  // namespace lockwren::platform
