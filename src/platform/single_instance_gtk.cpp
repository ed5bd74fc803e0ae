#include "platform/single_instance_gtk.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <utility>

namespace lockwren::platform {

namespace {

// One call to the bus itself; null when it fails (no such name, no answer).
GVariant* ask_bus(GDBusConnection* connection, const char* method, const char* name,
                  const char* answer_type) {
  return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, g_variant_new("(s)", name),
                                     G_VARIANT_TYPE(answer_type), G_DBUS_CALL_FLAGS_NONE, 1000,
                                     nullptr, nullptr);
}

}  // namespace

SingleInstance::SingleInstance(const std::string& application_id,
                               std::function<GtkWidget*()> window)
    : window_(std::move(window)) {
  application_ = gtk_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(application_, "activate", G_CALLBACK(on_activate), this);
  // Registering fails when the name's owner is not an application that answers as one; the bus
  // still says who owns it.
  g_application_register(G_APPLICATION(application_), nullptr, nullptr);
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (connection == nullptr) return;  // no session bus: the name is nobody's
  if (GVariant* owner = ask_bus(connection, "GetNameOwner", application_id.c_str(), "(s)")) {
    const gchar* unique_name = nullptr;
    g_variant_get(owner, "(&s)", &unique_name);
    if (g_strcmp0(unique_name, g_dbus_connection_get_unique_name(connection)) != 0) {
      bus_.held_elsewhere = true;
      if (GVariant* pid = ask_bus(connection, "GetConnectionUnixProcessID", unique_name, "(u)")) {
        guint32 number = 0;
        g_variant_get(pid, "(u)", &number);
        bus_.owner = static_cast<long>(number);
        g_variant_unref(pid);
      }
    }
    g_variant_unref(owner);
  }
  g_object_unref(connection);
}

void SingleInstance::show_owner() {
  // Only a registered stand-in of the owner sends the request; an unregistered one would
  // activate itself.
  if (!g_application_get_is_registered(G_APPLICATION(application_)) ||
      !g_application_get_is_remote(G_APPLICATION(application_))) {
    return;
  }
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
