// The native end of the command bridge: one message from a page in, one answer text out.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "web/bridge_message.h"
#include "web/command_answer.h"
#include "web/shared_text.h"

namespace lockwren::web {

using CommandRunner =
    std::function<CommandAnswer(std::string_view name, const nlohmann::json& args)>;

// Answers each `message` (bridge_message.h) sent by the page at `page_url`. Only the app's own
// pages reach `run`; a message that is no call is refused under its id, or under null when it has
// none. The relay may hold a large text with this end (shared_text.h): the answers of the
// commands that `may_keep` names are kept, and a call that holds the kept text may cross without
// it; a call whose splice does not fit is refused, never run.
class BridgeEndpoint {
 public:
  BridgeEndpoint(CommandRunner run, std::function<bool(std::string_view name)> may_keep);

  std::string answer(std::string_view page_url, std::string_view message);

  // Drops the text held with the relay (the page that held it is gone).
  void forget() { shared_ = SharedText(); }

 private:
  std::string answer_call(BridgeCall& call, const nlohmann::json& header);

  CommandRunner run_;
  std::function<bool(std::string_view)> may_keep_;
  SharedText shared_;
};

}  // namespace lockwren::web
