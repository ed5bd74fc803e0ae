#include "platform/single_instance_gtk.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <utility>

// The running program's name is a plain GApplication: unlike a GtkApplication, registering it
// touches no GTK state, so it can wait on the bus on a thread of its own. Like a GtkApplication,
// it hands the launcher's startup id that an asking start sends to the display before the window
// is brought to the front, so that the launcher's startup notification ends with it.
struct LockwrenOwnedName {
  GApplication parent;
};
struct LockwrenOwnedNameClass {
  GApplicationClass parent_class;
};
G_DEFINE_TYPE(LockwrenOwnedName, lockwren_owned_name, G_TYPE_APPLICATION)

static void lockwren_owned_name_before_emit(GApplication* application, GVariant* platform_data) {
  const gchar* startup_id = nullptr;
  if (g_variant_lookup(platform_data, "desktop-startup-id", "&s", &startup_id)) {
    GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
      gdk_x11_display_set_startup_notification_id(display, startup_id);
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
      gdk_wayland_display_set_startup_notification_id(display, startup_id);
    }
#endif
  }
  G_APPLICATION_CLASS(lockwren_owned_name_parent_class)->before_emit(application, platform_data);
}

static void lockwren_owned_name_class_init(LockwrenOwnedNameClass* klass) {
  G_APPLICATION_CLASS(klass)->before_emit = lockwren_owned_name_before_emit;
}

static void lockwren_owned_name_init(LockwrenOwnedName*) {}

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

// Who owns `application_id` on the session bus, once this process has tried to register it.
BusName find_owner(const std::string& application_id) {
  BusName bus;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (connection == nullptr) return bus;  // no session bus: the name is nobody's
  if (GVariant* owner = ask_bus(connection, "GetNameOwner", application_id.c_str(), "(s)")) {
    const gchar* unique_name = nullptr;
    g_variant_get(owner, "(&s)", &unique_name);
    if (g_strcmp0(unique_name, g_dbus_connection_get_unique_name(connection)) != 0) {
      bus.held_elsewhere = true;
      if (GVariant* pid = ask_bus(connection, "GetConnectionUnixProcessID", unique_name, "(u)")) {
        guint32 number = 0;
        g_variant_get(pid, "(u)", &number);
        bus.owner = static_cast<long>(number);
        g_variant_unref(pid);
      }
    }
    g_variant_unref(owner);
  }
  g_object_unref(connection);
  return bus;
}

}  // namespace

OwnedName::OwnedName(const std::string& application_id, std::function<GtkWidget*()> window)
    : application_id_(application_id), window_(std::move(window)) {
  application_ = G_APPLICATION(g_object_new(lockwren_owned_name_get_type(), "application-id",
                                            application_id.c_str(), "flags",
                                            G_APPLICATION_DEFAULT_FLAGS, nullptr));
  g_signal_connect(application_, "activate", G_CALLBACK(on_activate), this);
}

// The name stays registered for the life of the process: finalizing it without
// g_application_run's shutdown would only earn a warning on standard error.
OwnedName::~OwnedName() = default;

void OwnedName::take() {
  // Registering fails when the name's owner is not an application that answers as one; the bus
  // still says who owns it. No main context is pushed on this thread, so the requests of other
  // starts are dispatched on the main loop's.
  g_application_register(application_, nullptr, nullptr);
  bus_ = find_owner(application_id_);
}

void OwnedName::on_activate(GApplication*, gpointer self) {
  GtkWidget* window = static_cast<OwnedName*>(self)->window_();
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

RunningInstance::RunningInstance(const std::string& application_id) {
  // Never the name's owner, even while it is free: the running program may not have taken it yet,
  // and a stand-in that took it in the meantime would keep it from that program for good.
  application_ = gtk_application_new(application_id.c_str(), G_APPLICATION_IS_LAUNCHER);
  g_application_register(G_APPLICATION(application_), nullptr, nullptr);
  bus_ = find_owner(application_id);
}

RunningInstance::~RunningInstance() = default;

void RunningInstance::show_owner() {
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

}  // namespace lockwren::platform
