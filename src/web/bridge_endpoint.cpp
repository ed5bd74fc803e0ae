#include "web/bridge_endpoint.h"

#include <array>
#include <optional>
#include <utility>

#include "web/app_page.h"
#include "web/bridge_relay.h"

namespace lockwren::web {
namespace {

using nlohmann::json;

CommandAnswer refuse(std::string text) { return CommandAnswer{false, nullptr, std::move(text)}; }

// A spliced call whose splice this end cannot put back: it is not run, and the page hears so.
constexpr std::string_view kSpliceUnfit =
    "invalid command message: its splice does not fit the kept text";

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

BridgeEndpoint::BridgeEndpoint(CommandRunner run, std::function<bool(std::string_view)> may_keep,
                               RandomFill random)
    : run_(std::move(run)), may_keep_(std::move(may_keep)), random_(std::move(random)) {}

std::string BridgeEndpoint::open_route() {
  shared_ = SharedText();
  route_ = new_route(random_);
  return relay_script_for(route_);
}

void BridgeEndpoint::close_route() {
  shared_ = SharedText();
  route_.clear();
}

std::string BridgeEndpoint::answer(const BridgeRequest& request) {
  if (!is_app_url(request.page_url) || !is_app_url(request.referrer) || route_.empty() ||
      request.request_url != route_) {
    return write_answer(read_id(request.body),
                        refuse("command refused: not the application's page"));
  }
  std::optional<BridgeCall> call = read_call(request.body);
  if (!call) return write_answer(read_id(request.body), refuse("invalid command message"));
  json header = read_header(request.body);
  std::string written = answer_call(*call, header);
  // Both hold the call's arguments: a password, a key or the vault's clear text.
  wipe_strings(call->args);
  wipe_strings(header);
  return written;
}

std::string BridgeEndpoint::answer_call(BridgeCall& call, const json& header) {
  // A spliced text arrives as the argument it belongs to; the whole text takes its place.
  if (const auto splice_member = header.find("splice"); splice_member != header.end()) {
    const std::optional<Splice> splice = read_splice(*splice_member);
    const auto key = header.find("text");
    std::optional<std::string> text;
    if (splice && key != header.end()) {
      text = shared_.restore(
          call.args[key->get_ref<const std::string&>()].get_ref<const std::string&>(), *splice);
    }
    if (!text) return write_answer(call.id, refuse(std::string(kSpliceUnfit)));
    call.args[key->get_ref<const std::string&>()] = std::move(*text);
  }

  CommandAnswer result = run_(call.name, call.args);
  if (result.ok && result.value.is_string() && may_keep_(call.name)) {
    const std::uint64_t kept = shared_.keep(result.value.get_ref<const std::string&>());
    if (kept != 0) return write_answer(call.id, std::move(result), {{"kept", kept}});
  }
  return write_answer(call.id, std::move(result));
}

}  // namespace lockwren::web
