#include "main/settings.h"

#include <atomic>
#include <filesystem>

#include "core/log.h"
#include "core/places.h"
#include "core/utf8.h"
#include "storage/file_io.h"

namespace lockwren {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

std::atomic<unsigned> g_clipboard_clear_seconds{Settings{}.clipboard_clear_seconds};
std::atomic<bool> g_lock_on_screen_lock{false};
std::atomic<bool> g_lock_before_sleep{false};

std::filesystem::path settings_file() { return places::config_dir() / "settings.json"; }

// Reads `key` into `value` when present; the text of the refusal otherwise, empty when fine.
std::string read_count(const json& object, const char* key, unsigned low, unsigned high,
                       unsigned& value) {
  const auto found = object.find(key);
  if (found == object.end()) return {};
  if (!found->is_number_unsigned() || found->get<std::uint64_t>() < low ||
      found->get<std::uint64_t>() > high) {
    return std::string(key) + " must be a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
  }
  value = found->get<unsigned>();
  return {};
}

void apply(const Settings& settings) {
  g_clipboard_clear_seconds.store(settings.clipboard_clear_seconds, std::memory_order_relaxed);
  g_lock_on_screen_lock.store(settings.lock_on_screen_lock, std::memory_order_relaxed);
  g_lock_before_sleep.store(settings.lock_before_sleep, std::memory_order_relaxed);
}

}  // namespace

Result<Settings> settings_from_json(const json& object) {
  if (!object.is_object()) return Error{"settings must be an object"};
  Settings settings;
  std::string refused = read_count(object, "clipboardClearSeconds", kMinClipboardClearSeconds,
                                   kMaxClipboardClearSeconds, settings.clipboard_clear_seconds);
  if (refused.empty()) {
    refused = read_count(object, "idleLockMinutes", kMinIdleLockMinutes, kMaxIdleLockMinutes,
                         settings.idle_lock_minutes);
  }
  if (!refused.empty()) return Error{refused};
  for (const auto& [key, flag] : {std::pair{"lockOnScreenLock", &settings.lock_on_screen_lock},
                                  std::pair{"lockBeforeSleep", &settings.lock_before_sleep},
                                  std::pair{"lockWhenIdle", &settings.lock_when_idle}}) {
    const auto found = object.find(key);
    if (found == object.end()) continue;
    if (!found->is_boolean()) return Error{std::string(key) + " must be true or false"};
    *flag = found->get<bool>();
  }
  return settings;
}

json settings_to_json(const Settings& settings) {
  return json{{"clipboardClearSeconds", settings.clipboard_clear_seconds},
              {"lockOnScreenLock", settings.lock_on_screen_lock},
              {"lockBeforeSleep", settings.lock_before_sleep},
              {"lockWhenIdle", settings.lock_when_idle},
              {"idleLockMinutes", settings.idle_lock_minutes}};
}

Settings load_settings() {
  const std::filesystem::path path = settings_file();
  std::error_code ignored;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
    apply(Settings{});
    return Settings{};
  }
  const Result<std::string> text = storage::read_whole_file(path, kMaxSettingsFileSize);
  Result<Settings> settings = Error{text.ok() ? std::string() : text.error()};
  if (text.ok()) {
    const json parsed = json::parse(text.value(), nullptr, /*allow_exceptions=*/false);
    settings = parsed.is_discarded() ? Result<Settings>{Error{"not a JSON object"}}
                                     : settings_from_json(parsed);
  }
  if (!settings.ok()) {
    LOCKWREN_LOG_WARN(log::kTargetStorage, "The settings in ", utf8::to_quoted(path.native()),
                      " were not used (", settings.error(), "); the defaults apply");
    apply(Settings{});
    return Settings{};
  }
  apply(settings.value());
  return settings.value();
}

Status save_settings(const Settings& settings) {
  const std::filesystem::path path = settings_file();
  Status saved = storage::replace_file_atomically(path, settings_to_json(settings).dump(2) + "\n");
  if (!saved.ok()) {
    LOCKWREN_LOG_ERROR(log::kTargetStorage, "Failed to save the settings to ",
                       utf8::to_quoted(path.native()), ": ", saved.error());
    return saved;
  }
  apply(settings);
  return saved;
}

unsigned current_clipboard_clear_seconds() {
  return g_clipboard_clear_seconds.load(std::memory_order_relaxed);
}

bool lock_on_screen_lock_now() { return g_lock_on_screen_lock.load(std::memory_order_relaxed); }

bool lock_before_sleep_now() { return g_lock_before_sleep.load(std::memory_order_relaxed); }

}  // namespace lockwren
