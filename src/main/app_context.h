// The values the shell needs at start: package information, the main window, the default
// window icon and the web view's settings. Fixed when the program is built.
#pragma once

#include "platform/shell.h"

namespace lockwren {

platform::AppContext make_app_context();

}  // namespace lockwren
