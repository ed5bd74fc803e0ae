#include "core/places.h"

#include <cstdlib>

#include "core/home_dir.h"
#include "core/private_dir.h"

namespace lockwren::places {
namespace {

constexpr const char* kFolder = "lockwren";

std::filesystem::path made(std::filesystem::path dir) {
  create_private_directories(dir);
  return dir;
}

#ifndef __APPLE__
std::filesystem::path xdg_dir(const char* variable, std::string_view default_below_home) {
  return made(xdg_folder(std::getenv(variable), home_directory(), default_below_home));
}
#else
std::filesystem::path below_home(std::string_view relative) {
  const auto home = home_directory();
  return made((home ? *home : std::filesystem::path(".")) / relative);
}
#endif

}  // namespace

std::filesystem::path xdg_folder(const char* value,
                                 const std::optional<std::filesystem::path>& home,
                                 std::string_view default_below_home) {
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value) / kFolder;
  if (home) return *home / default_below_home / kFolder;
  return ".";
}

#ifndef __APPLE__
std::filesystem::path data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path state_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }
std::filesystem::path config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> old_vault_dir() {
  const auto home = home_directory();
  if (!home) return std::nullopt;
  return *home / "Library/Application Support/Lockwren";
}
#else
std::filesystem::path data_dir() { return below_home("Library/Application Support/Lockwren"); }
std::filesystem::path state_dir() { return below_home("Library/Logs/Lockwren"); }
std::filesystem::path config_dir() { return below_home("Library/Preferences/Lockwren"); }
std::optional<std::filesystem::path> old_vault_dir() { return std::nullopt; }
#endif

}  // namespace lockwren::places
