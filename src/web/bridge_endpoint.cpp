#include "web/bridge_endpoint.h"

#include <optional>
#include <utility>

#include "web/app_page.h"
#include "web/bridge_message.h"

namespace lockwren::web {
namespace {

CommandAnswer refuse(std::string text) { return CommandAnswer{false, nullptr, std::move(text)}; }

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

}  // namespace lockwren::web
