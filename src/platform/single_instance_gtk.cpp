#include "platform/single_instance_gtk.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <utility>

namespace lockwren::platform {

SingleInstance::SingleInstance(const std::string& application_id,
                               std::function<GtkWidget*()> window)
    : window_(std::move(window)) {
  application_ = gtk_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(application_, "activate", G_CALLBACK(on_activate), this);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application_), nullptr, &error) ||
      !g_application_get_is_remote(G_APPLICATION(application_))) {
    g_clear_error(&error);
    return;
  }
  bus_.held_elsewhere = true;
  GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_));
  GVariant* answer = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", application_id.c_str()),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  if (answer != nullptr) {
    guint32 pid = 0;
    g_variant_get(answer, "(u)", &pid);
    bus_.owner = static_cast<long>(pid);
    g_variant_unref(answer);
  }
}

void SingleInstance::show_owner() {
  g_application_activate(G_APPLICATION(application_));
  GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_));
  if (connection != nullptr) g_dbus_connection_flush_sync(connection, nullptr, nullptr);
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
