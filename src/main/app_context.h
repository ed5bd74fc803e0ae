// The values the shell needs at start: package information, the main window, the default
// window icon and the embedded interface. Fixed when the program is built.
#pragma once

#include "platform/shell.h"

namespace lockwren {

platform::AppContext make_app_context();

}  // namespace lockwren
