// The command table: the eight named commands that the web content may call, with the reading of
// their arguments. Both the window's bridge and the lockwren-invoke tool go through `handle_call`.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lockwren {

struct CommandAnswer {
  bool ok = false;
  nlohmann::json value;  // the JSON result when ok
  std::string error;     // the error string otherwise
};

inline constexpr std::array<std::string_view, 8> kCommandNames = {
    "vault_exists", "load_vault",   "save_vault",   "get_log_path",
    "derive_key",   "encrypt_data", "decrypt_data", "generate_password"};

// Runs one call. `args_json` is the argument object as JSON text. An unknown name, an argument
// text that is not a JSON object, or an argument that cannot be read fails with the bridge's own
// text; a command's own error comes back unchanged. An internal error in a command body is
// reported as a panic in the log and answered as an error; the process goes on.
CommandAnswer handle_call(std::string_view name, std::string_view args_json);

// The same, with an already parsed argument value.
CommandAnswer dispatch(std::string_view name, const nlohmann::json& args);

}  // namespace lockwren
