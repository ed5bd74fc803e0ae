#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "platform/lock_signals.h"

namespace lockwren::platform {
namespace {

using log::kTargetRoot;

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";
constexpr const char* kScreenSavers[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};

// logind's object path of a session id: bytes other than ASCII letters and digits as _xx.
std::string session_path(const char* id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string path = "/org/freedesktop/login1/session/";
  for (const char* at = id; *at != '\0'; ++at) {
    const auto byte = static_cast<unsigned char>(*at);
    if (g_ascii_isalnum(*at)) {
      path.push_back(*at);
    } else {
      path.append({'_', kHex[byte >> 4], kHex[byte & 0xf]});
    }
  }
  return path;
}

class Watcher {
 public:
  explicit Watcher(std::function<void(LockTrigger)> on_trigger)
      : on_trigger_(std::move(on_trigger)) {
    watch_system_bus();
    watch_session_bus();
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    for (const auto& [bus, id] : subscriptions_) g_dbus_connection_signal_unsubscribe(bus, id);
    if (system_) g_object_unref(system_);
    if (session_) g_object_unref(session_);
  }

 private:
  static GDBusConnection* connect(GBusType type, const char* name) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(type, nullptr, &error);
    if (bus == nullptr) {
      LOCKWREN_LOG_WARN(kTargetRoot, "No ", name, " bus (", error ? error->message : "unknown",
                        "): the vault does not lock on its signals");
      if (error) g_error_free(error);
    }
    return bus;
  }

  static bool has_owner(GDBusConnection* bus, const char* service) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", service), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    gboolean present = FALSE;
    if (reply != nullptr) {
      g_variant_get(reply, "(b)", &present);
      g_variant_unref(reply);
    }
    return present != FALSE;
  }

  void subscribe(GDBusConnection* bus, const char* interface, const char* member, const char* path,
                 GDBusSignalCallback callback) {
    subscriptions_.emplace_back(
        bus, g_dbus_connection_signal_subscribe(bus, nullptr, interface, member, path, nullptr,
                                                G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr));
  }

  void watch_system_bus() {
    system_ = connect(G_BUS_TYPE_SYSTEM, "system");
    if (system_ == nullptr) return;
    if (!has_owner(system_, kLogind)) {
      LOCKWREN_LOG_INFO(kTargetRoot, "No ", kLogind, " on the system bus for now");
    }
    subscribe(system_, kLogindManager, "PrepareForSleep", "/org/freedesktop/login1",
              on_prepare_for_sleep);
    // This session only; without its id, any session's (a lock more is the safe side).
    const char* id = std::getenv("XDG_SESSION_ID");
    session_path_ = id != nullptr && *id != '\0' ? session_path(id) : std::string();
    const char* path = session_path_.empty() ? nullptr : session_path_.c_str();
    subscribe(system_, kLogindSession, "Lock", path, on_session_lock);
    subscribe(system_, "org.freedesktop.DBus.Properties", "PropertiesChanged", path,
              on_session_properties);
  }

  void watch_session_bus() {
    session_ = connect(G_BUS_TYPE_SESSION, "session");
    if (session_ == nullptr) return;
    bool any = false;
    for (const char* saver : kScreenSavers) {
      subscribe(session_, saver, "ActiveChanged", nullptr, on_screensaver_active);
      any = has_owner(session_, saver) || any;
    }
    if (!any) LOCKWREN_LOG_INFO(kTargetRoot, "No screensaver on the session bus for now");
  }

  static bool first_boolean(GVariant* parameters) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return false;
    gboolean value = FALSE;
    g_variant_get(parameters, "(b)", &value);
    return value != FALSE;
  }

  static void on_prepare_for_sleep(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GVariant* parameters, gpointer self) {
    if (first_boolean(parameters))
      static_cast<Watcher*>(self)->on_trigger_(LockTrigger::before_sleep);
  }

  static void on_session_lock(GDBusConnection*, const char*, const char*, const char*, const char*,
                              GVariant*, gpointer self) {
    static_cast<Watcher*>(self)->on_trigger_(LockTrigger::screen_locked);
  }

  static void on_session_properties(GDBusConnection*, const char*, const char*, const char*,
                                    const char*, GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    const char* interface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
    gboolean locked = FALSE;
    const bool said = g_strcmp0(interface, kLogindSession) == 0 &&
                      g_variant_lookup(changed, "LockedHint", "b", &locked) && locked;
    g_variant_unref(changed);
    if (said) static_cast<Watcher*>(self)->on_trigger_(LockTrigger::screen_locked);
  }

  static void on_screensaver_active(GDBusConnection*, const char*, const char*, const char*,
                                    const char*, GVariant* parameters, gpointer self) {
    if (first_boolean(parameters))
      static_cast<Watcher*>(self)->on_trigger_(LockTrigger::screen_locked);
  }

  std::function<void(LockTrigger)> on_trigger_;
  GDBusConnection* system_ = nullptr;
  GDBusConnection* session_ = nullptr;
  std::string session_path_;
  std::vector<std::pair<GDBusConnection*, guint>> subscriptions_;
};

}  // namespace

std::shared_ptr<void> watch_lock_signals(std::function<void(LockTrigger)> on_trigger) {
  return std::make_shared<Watcher>(std::move(on_trigger));
}

}  // namespace lockwren::platform
