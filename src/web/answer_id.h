// The id at the start of an answer, as write_answer (bridge_message.h) writes it: its header's
// members in name order, so an answer that succeeded begins {"id":N, and so does every answer
// large enough to go to a page whole.
#pragma once

#include <string_view>

namespace lockwren::web {

// The text of the number that `answer` begins with as {"id":N, (or {"id":N}); empty when it
// begins otherwise.
inline std::string_view answer_id_text(std::string_view answer) {
  constexpr std::string_view kStart = "{\"id\":";
  constexpr std::size_t kLongest = 32;
  if (!answer.starts_with(kStart)) return {};
  const std::string_view rest = answer.substr(kStart.size(), kLongest + 1);
  const std::size_t end = rest.find_first_of(",}");
  if (end == 0 || end == std::string_view::npos) return {};
  const std::string_view id = rest.substr(0, end);
  return id.find_first_not_of("0123456789+-.eE") == std::string_view::npos ? id
                                                                           : std::string_view();
}

}  // namespace lockwren::web
