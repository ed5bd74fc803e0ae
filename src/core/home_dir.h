#pragma once

#include <filesystem>
#include <optional>

namespace lockwren {

// `HOME` when set and not empty, else the user database's entry for this user, else none.
std::optional<std::filesystem::path> home_directory();

}  // namespace lockwren
