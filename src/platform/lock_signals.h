// The desktop's documented signals that the vault should lock on: logind's Lock and LockedHint
// for this session and PrepareForSleep on the system bus, and the screensavers' ActiveChanged
// (org.freedesktop.ScreenSaver, org.gnome.ScreenSaver) on the session bus.
#pragma once

#include <functional>
#include <memory>

namespace lockwren::platform {

enum class LockTrigger {
  screen_locked,  // the session was locked or the screensaver came on
  before_sleep,   // the machine is about to sleep
};

// Subscribes on the main thread; `on_trigger` runs there, once per signal. A bus that cannot be
// reached, or a service that is not on it, is logged once and changes nothing else. The
// subscriptions end with the returned object.
std::shared_ptr<void> watch_lock_signals(std::function<void(LockTrigger)> on_trigger);

}  // namespace lockwren::platform
