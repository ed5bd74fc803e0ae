// Where the program keeps its files. Every folder of the program's own is decided here.
//
// On Linux the XDG base directories: the vault and the web view's data in
// $XDG_DATA_HOME/lockwren (default ~/.local/share/lockwren), the log and the instance lock in
// $XDG_STATE_HOME/lockwren (default ~/.local/state/lockwren) and the settings in
// $XDG_CONFIG_HOME/lockwren (default ~/.config/lockwren). A variable that is unset, empty or not
// an absolute path is ignored, as the XDG rules say. On macOS the ~/Library folders.
//
// Without a home directory a default place is the working directory (".") itself. The folders
// are made on each call, with their parents, owner-only (failures are ignored: the caller finds
// out when it uses the folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace lockwren::places {

// The program's folder in the XDG base folder whose variable has `value`: "lockwren" in `value`
// when it is an absolute path, else in `default_below_home` below `home`, else ".". Pure.
std::filesystem::path xdg_folder(const char* value,
                                 const std::optional<std::filesystem::path>& home,
                                 std::string_view default_below_home);

std::filesystem::path data_dir();    // the vault and the web view's data
std::filesystem::path state_dir();   // the log and the instance lock
std::filesystem::path config_dir();  // the settings

// Where the vault lived before the program kept to the XDG folders (Linux only; not created):
// ~/Library/Application Support/Lockwren. None without a home directory or on macOS, where it
// is the vault's place still.
std::optional<std::filesystem::path> old_vault_dir();

}  // namespace lockwren::places
