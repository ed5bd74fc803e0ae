// WebKit opens a remote inspector when one of these variables is set: a TCP port on loopback
// (or a pipe) through which any local program, or a web page in a browser, runs script in the
// unlocked page and reads every password. The program people run removes them before WebKit
// starts; only the automation build of the journeys keeps them, for WebKit's WebDriver.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lockwren {

inline constexpr std::array<std::string_view, 3> kInspectorVariables = {
    "WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER", "WEBKIT_INSPECTOR_PIPE"};

// Removes each of kInspectorVariables from the environment. Call it first thing in `main`,
// before any thread runs. Returns the log line that says which were set, or empty when none was.
std::string remove_inspector_variables();

}  // namespace lockwren
