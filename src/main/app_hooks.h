// What the window shell asks of the program: every decision the backend leaves to it (shell.h).
#pragma once

#include <filesystem>

#include "platform/shell.h"

namespace lockwren {

// `download_root`: the private folder that WebKit writes downloads into.
platform::Hooks make_hooks(const std::filesystem::path& download_root);

}  // namespace lockwren
