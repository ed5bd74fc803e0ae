// Directories that only their owner may enter: the vault, the log and the web view's data.
#pragma once

#include <filesystem>

namespace lockwren {

// Creates `dir` and each missing parent with mode 0700 (less the creation mask). Directories
// that exist already keep their mode. False if `dir` is not a directory afterwards.
bool create_private_directories(const std::filesystem::path& dir);

}  // namespace lockwren
