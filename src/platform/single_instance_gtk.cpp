#include "platform/single_instance_gtk.h"

#include <cstdio>
#include <utility>

#include "main/instance_lock.h"

namespace lockwren::platform {
namespace {

constexpr const char* kApplicationId = "org.lockwren.Lockwren";

}  // namespace

SingleInstance::SingleInstance(std::function<void()> present) : present_(std::move(present)) {
  application_ = gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(application_, "activate", G_CALLBACK(on_activate), this);
  // Without a session bus this succeeds as a program of its own; the lock then decides alone.
  GError* error = nullptr;
  if (g_application_register(G_APPLICATION(application_), nullptr, &error) &&
      g_application_get_is_remote(G_APPLICATION(application_))) {
    // The running program presents its window; the request must leave before this one ends.
    g_application_activate(G_APPLICATION(application_));
    g_dbus_connection_flush_sync(g_application_get_dbus_connection(G_APPLICATION(application_)),
                                 nullptr, nullptr);
    first_ = false;
    return;
  }
  g_clear_error(&error);

  switch (hold_instance_lock(instance_lock_path())) {
    case InstanceLock::held:
      break;
    case InstanceLock::held_elsewhere:
      std::fputs("Lockwren is already running.\n", stderr);
      first_ = false;
      break;
    case InstanceLock::unavailable:
      std::fputs(
          "Lockwren: the instance lock could not be taken; a second start would not be "
          "noticed.\n",
          stderr);
      break;
  }
}

// The application stays registered for the life of the process: finalizing it without
// g_application_run's shutdown would only earn a warning on standard error.
SingleInstance::~SingleInstance() = default;

void SingleInstance::on_activate(GApplication*, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->present_) instance->present_();
}

}  // namespace lockwren::platform
