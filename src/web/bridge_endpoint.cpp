#include "web/bridge_endpoint.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "core/log.h"
#include "core/wipe.h"
#include "web/app_page.h"
#include "web/bridge_relay.h"

namespace lockwren::web {
namespace {

CommandAnswer refuse(std::string text) { return CommandAnswer{false, nullptr, std::move(text)}; }

// 128 bits: no page can guess another page's way in.
std::string new_route(const RandomFill& random) {
  std::array<unsigned char, 16> token{};
  random(token.data(), token.size());
  constexpr char kHex[] = "0123456789abcdef";
  std::string route = std::string(kOrigin) + "/bridge/";
  for (const unsigned char byte : token) {
    route += kHex[byte >> 4];
    route += kHex[byte & 0xf];
  }
  return route;
}

}  // namespace

BridgeEndpoint::BridgeEndpoint(CommandRunner run, RandomFill random, CommandFilter runs_apart,
                               RunApart run_apart, CommandFilter answers_later,
                               LaterRunner run_later)
    : run_(std::move(run)),
      random_(std::move(random)),
      runs_apart_(std::move(runs_apart)),
      run_apart_(std::move(run_apart)),
      answers_later_(std::move(answers_later)),
      run_later_(std::move(run_later)) {}

std::string BridgeEndpoint::open_route() {
  parts_.clear();
  route_ = new_route(random_);
  ++page_;
  return relay_script_for(route_);
}

void BridgeEndpoint::close_route() {
  parts_.clear();
  route_.clear();
  ++page_;
}

void BridgeEndpoint::answer(const BridgeRequest& request, Reply reply) {
  if (!is_app_url(request.page_url) || !is_app_url(request.referrer) || route_.empty() ||
      request.request_url != route_) {
    reply(
        write_answer(read_id(request.body), refuse("command refused: not the application's page")));
    return;
  }
  if (AnswerParts::is_part_request(request.body)) {
    std::optional<std::string> part = parts_.take(request.body);
    reply(part ? std::move(*part) : write_answer(nullptr, refuse("invalid command message")));
    return;
  }
  std::optional<BridgeCall> call = read_call(request.body);
  if (!call) {
    reply(write_answer(read_id(request.body), refuse("invalid command message")));
    return;
  }
  const bool whole = request.takes_whole_answers;
  if (runs_apart_ && run_apart_ && runs_apart_(call->name)) {
    answer_apart(std::move(*call), whole, std::move(reply));
    return;
  }
  if (answers_later_ && run_later_ && answers_later_(call->name)) {
    answer_later(std::move(*call), std::move(reply));
    return;
  }
  CommandAnswer result = run_(call->name, call->args);
  wipe_strings(call->args);
  reply(out(write_answer(call->id, std::move(result)), whole));
}

std::string BridgeEndpoint::out(std::string answer, bool whole) {
  return whole ? answer : parts_.split(std::move(answer));
}

namespace {

// A call running apart and its answer: both are wiped however the call ends, delivered, dropped
// or left behind at the program's end.
struct ApartCall {
  BridgeCall call;
  CommandAnswer result;
  ApartCall() = default;
  ApartCall(const ApartCall&) = delete;
  ApartCall& operator=(const ApartCall&) = delete;
  ~ApartCall() {
    wipe_strings(call.args);
    wipe_strings(result.value);
    wipe(result.error);
  }
};

}  // namespace

void BridgeEndpoint::answer_apart(BridgeCall call, bool whole, Reply reply) {
  auto apart = std::make_shared<ApartCall>();
  apart->call = std::move(call);
  // The command reads only its own arguments; the endpoint's state is touched on this thread
  // alone, once the command has run.
  run_apart_(
      [apart, run = run_] {
        apart->result = run(apart->call.name, apart->call.args);
        wipe_strings(apart->call.args);
      },
      [this, apart, whole, page = page_, reply = std::move(reply)] {
        if (page != page_) {
          LOCKWREN_LOG_INFO(log::kTargetRoot, "The answer of ", apart->call.name,
                            " was dropped: the page that called is gone");
          reply(std::nullopt);
          return;
        }
        reply(out(write_answer(apart->call.id, std::move(apart->result)), whole));
      });
}

void BridgeEndpoint::answer_later(BridgeCall call, Reply reply) {
  auto asked =
      std::make_shared<BridgeCall>(BridgeCall{call.id, call.name, nlohmann::json::object()});
  run_later_(call.name, call.args,
             [this, asked, page = page_, reply = std::move(reply)](CommandAnswer result) {
               if (page != page_) {
                 wipe_strings(result.value);
                 reply(std::nullopt);
                 return;
               }
               reply(write_answer(asked->id, std::move(result)));
             });
  wipe_strings(call.args);
}

}  // namespace lockwren::web
