// The native end of the command bridge: one message from a page in, one answer text out.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "web/command_answer.h"

namespace lockwren::web {

using CommandRunner =
    std::function<CommandAnswer(std::string_view name, const nlohmann::json& args)>;

// Answers `message` (bridge_message.h) sent by the page at `page_url`. Only the app's own pages
// reach `run`; a message that is no call is refused under its id, or under null when it has none.
std::string answer_message(std::string_view page_url, std::string_view message,
                           const CommandRunner& run);

}  // namespace lockwren::web
