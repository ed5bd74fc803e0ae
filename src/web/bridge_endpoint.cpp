#include "web/bridge_endpoint.h"

#include <optional>
#include <utility>

#include "web/app_page.h"
#include "web/bridge_message.h"

namespace lockwren::web {
namespace {

using nlohmann::json;

CommandAnswer refuse(std::string text) { return CommandAnswer{false, nullptr, std::move(text)}; }

// Tells the relay to send the call again in full: the text it spliced is no longer kept here.
constexpr std::string_view kResend = "the shared text is gone; send the call in full";

}  // namespace

std::string answer_message(std::string_view page_url, std::string_view message,
                           const CommandRunner& run) {
  if (!is_app_url(page_url)) {
    return write_answer(read_id(message), refuse("command refused: not the application's page"));
  }
  std::optional<BridgeCall> call = read_call(message);
  if (!call) return write_answer(read_id(message), refuse("invalid command message"));
  return write_answer(call->id, run(call->name, call->args));
}

BridgeEndpoint::BridgeEndpoint(CommandRunner run, std::function<bool(std::string_view)> may_keep)
    : run_(std::move(run)), may_keep_(std::move(may_keep)) {}

std::string BridgeEndpoint::answer(std::string_view page_url, std::string_view message) {
  if (!is_app_url(page_url)) return answer_message(page_url, message, run_);

  const json header = read_header(message);
  std::string restored;
  if (header.is_object() && header.contains("splice")) {
    const std::size_t newline = message.find('\n');
    const std::optional<Splice> splice = read_splice(header["splice"]);
    std::optional<std::string> text;
    if (splice && newline != std::string_view::npos) {
      text = shared_.restore(message.substr(newline + 1), *splice);
    }
    if (!text) {
      return write_answer(read_id(message), refuse(std::string(kResend)), {{"resend", true}});
    }
    restored.reserve(newline + 1 + text->size());
    restored.append(message.substr(0, newline + 1));
    restored.append(*text);
    message = restored;
  }

  std::optional<BridgeCall> call = read_call(message);
  if (!call) return write_answer(read_id(message), refuse("invalid command message"));
  CommandAnswer result = run_(call->name, call->args);
  if (!result.ok || !result.value.is_string() || !may_keep_(call->name)) {
    return write_answer(call->id, std::move(result));
  }

  json sharing = json::object();
  const std::string& text = result.value.get_ref<const std::string&>();
  const auto held = header.find("held");
  std::optional<Splice> splice;
  if (held != header.end() && held->is_number_unsigned() &&
      held->get<std::uint64_t>() == shared_.token()) {
    splice = shared_.find_in(text);
  }
  std::string rest = splice ? without_spliced(text, *splice) : std::string();
  if (splice) sharing["splice"] = write_splice(*splice);
  if (const std::uint64_t kept = shared_.keep(text); kept != 0) sharing["kept"] = kept;
  if (splice) result.value = std::move(rest);
  return write_answer(call->id, std::move(result), sharing);
}

}  // namespace lockwren::web
