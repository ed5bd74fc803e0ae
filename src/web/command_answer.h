// What one command call answers over the bridge: a JSON result, or the error string.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lockwren {

struct CommandAnswer {
  bool ok = false;
  nlohmann::json value;  // the JSON result when ok
  std::string error;     // the error string otherwise
};

}  // namespace lockwren
