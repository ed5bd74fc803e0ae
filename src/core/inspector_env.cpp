#include "core/inspector_env.h"

#include <stdlib.h>

namespace lockwren {

std::string remove_inspector_variables() {
  std::string removed;
  for (const std::string_view name : kInspectorVariables) {
    const std::string variable(name);
    if (::getenv(variable.c_str()) == nullptr) continue;
    ::unsetenv(variable.c_str());
    removed += (removed.empty() ? "" : ", ") + variable;
  }
  if (removed.empty()) return {};
  return "Remote inspector refused: " + removed + " removed from the environment";
}

}  // namespace lockwren
