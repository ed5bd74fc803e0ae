#include "platform/single_instance_gtk.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <utility>

#include "core/instance_lock.h"

namespace lockwren::platform {

SingleInstance::SingleInstance(const std::string& application_id,
                               std::function<GtkWidget*()> window)
    : window_(std::move(window)) {
  application_ = gtk_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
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
  GtkWidget* window = static_cast<SingleInstance*>(self)->window_();
  if (window == nullptr) return;
  // Asked without a time, X would compare the window's last user event with the latest focus
  // change and ignore the request; the second start is the user's own wish to see the window.
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
    time = gdk_x11_get_server_time(gdk_window);
  }
#endif
  gtk_window_present_with_time(GTK_WINDOW(window), time);
}

}  // namespace lockwren::platform
