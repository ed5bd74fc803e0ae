// The person's settings: kept in places::config_dir()/settings.json (owner-only), read and
// written by the commands load_settings and save_settings, and applied at once: the clipboard
// delay and the locks on the desktop's signals here, natively; the idle lock by the page. (The
// theme is the page's own, kept in its local storage under `theme`, so that the first screen paints
// in it before any call.)
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.h"

namespace lockwren {

struct Settings {
  unsigned clipboard_clear_seconds = 30;  // 10 to 300
  bool lock_on_screen_lock = false;
  bool lock_before_sleep = false;
  bool lock_when_idle = false;
  unsigned idle_lock_minutes = 10;  // 1 to 240
};

inline constexpr unsigned kMinClipboardClearSeconds = 10;
inline constexpr unsigned kMaxClipboardClearSeconds = 300;
inline constexpr unsigned kMinIdleLockMinutes = 1;
inline constexpr unsigned kMaxIdleLockMinutes = 240;

// The settings an object names, each member checked: a missing member keeps its default; one of
// the wrong type or out of range is refused with a text that names it and its range.
Result<Settings> settings_from_json(const nlohmann::json& object);
nlohmann::json settings_to_json(const Settings& settings);

// The file's settings, or the defaults when there is none. A file that cannot be read or holds
// what settings_from_json refuses gives the defaults too, and the log says why (the file stays
// until the next save replaces it).
Settings load_settings();
// Writes the file (replaced as a whole, mode 0600); on success the settings apply at once.
Status save_settings(const Settings& settings);

// The settings in force: the file's at start (after the first load_settings or save_settings),
// the defaults' before. Read from any thread.
unsigned current_clipboard_clear_seconds();
bool lock_on_screen_lock_now();
bool lock_before_sleep_now();

}  // namespace lockwren
