// The native end of the command bridge: one call from a page in, one answer text out.
//
// Each page reaches it at an address of the app's own origin that only that page's relay knows
// (relay_script_for): calls go there as request bodies of bytes and answers come back as response
// bodies, so no call or answer ever becomes a script string in this process.
//
// A large answer crosses in parts (answer_parts.h), unless the window hands it to the page whole.
//
// The commands that `runs_apart` names run away from the main thread (`run_apart`), so that the
// window goes on drawing and answering meanwhile; their answers come later, and other calls may
// be answered before them. The commands that `answers_later` names answer when there is
// something to answer (`run_later` hands the answer over on the main thread, later), and nothing
// waits for them meanwhile. An answer that comes once its page is gone (a lock, a new view) is
// wiped and dropped: a new page never hears what an old one asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "web/answer_parts.h"
#include "web/bridge_message.h"
#include "web/command_answer.h"

namespace lockwren::web {

using CommandRunner =
    std::function<CommandAnswer(std::string_view name, const nlohmann::json& args)>;
using RandomFill = std::function<void(void* out, std::size_t size)>;
using CommandFilter = std::function<bool(std::string_view name)>;
// Runs `work` on a thread of its own, then `then` on the main thread.
using RunApart = std::function<void(std::function<void()> work, std::function<void()> then)>;
// Runs a call whose answer comes later: `done` takes it, once, on the main thread.
using LaterRunner = std::function<void(std::string_view name, const nlohmann::json& args,
                                       std::function<void(CommandAnswer)> done)>;
// Takes a request's answer, on the main thread, once per request: its text, or nothing when the
// page that sent it is gone.
using Reply = std::function<void(std::optional<std::string> answer)>;

// A call as it reached this end: the URL of the view's page, where the call was sent, the
// document that sent it as the request names it (its Referer), its body (bridge_message.h), and
// whether the window hands large answers to that page whole (bridge_relay.h), so that they need
// not cross in parts.
struct BridgeRequest {
  std::string_view page_url;
  std::string_view request_url;
  std::string_view referrer;
  std::string_view body;
  bool takes_whole_answers = false;
};

class BridgeEndpoint {
 public:
  BridgeEndpoint(CommandRunner run, RandomFill random, CommandFilter runs_apart = {},
                 RunApart run_apart = {}, CommandFilter answers_later = {},
                 LaterRunner run_later = {});

  // The relay script for a page about to load, holding a new address of its own; every address
  // handed out before is refused from now on, and the answer parts held for the page before are
  // dropped (the page that would fetch them is gone).
  std::string open_route();

  // Refuses every call until the next route is open, and drops the answer parts held for the page.
  void close_route();

  // The address that calls must come to; empty while no route is open.
  const std::string& route() const { return route_; }

  // Runs the call of a request that a page of the app sent from a document of the app to the
  // open route; any other request is refused under the call's id (null when it has none), and a
  // body that is no call is refused too. The call's arguments are wiped once it has run. The
  // answer goes to `reply` before this returns, or later for a command that runs apart or
  // answers later.
  void answer(const BridgeRequest& request, Reply reply);

 private:
  void answer_apart(BridgeCall call, bool whole, Reply reply);
  void answer_later(BridgeCall call, Reply reply);
  // The answer as it goes back: whole where the window takes it so, else split into parts.
  std::string out(std::string answer, bool whole);

  CommandRunner run_;
  RandomFill random_;
  CommandFilter runs_apart_;
  RunApart run_apart_;
  CommandFilter answers_later_;
  LaterRunner run_later_;
  std::string route_;
  std::uint64_t page_ = 0;  // counts the routes opened and closed: which page an answer is for
  AnswerParts parts_;
};

}  // namespace lockwren::web
