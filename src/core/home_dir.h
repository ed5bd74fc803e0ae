#pragma once

#include <filesystem>
#include <optional>

namespace lockwren {

// `HOME` when set and not empty, else the user database's entry for this user, else none.
std::optional<std::filesystem::path> home_directory();

// `relative` below the home directory, or "." without one; created with its parents on the way,
// owner-only (failures are ignored: the caller finds out when it uses the directory).
std::filesystem::path ensure_dir_below_home(const std::filesystem::path& relative);

}  // namespace lockwren
