// A large answer crosses in parts that the relay fetches side by side: WebKit carries a response of
// the app's scheme to the page in blocks of 8 KiB, one after another, and several responses at once
// go faster than one. The cost is WebKit's, per block: a stream that gives each block back without
// a turn of the main loop carried the parts no sooner, nor did a first part that carries its line
// alone (open_vault at 50,000 + 50,000, timed in the page). The first part starts with the line
// "P<token>,<count>,<size>\n" (an answer itself always starts with "{"); the relay then asks for
// each further part with a body {"part":[token, index]} to the same address, and puts the parts
// together to the answer's `size` bytes. Each part is handed out once and wiped once sent; the
// parts not yet fetched are wiped with the page they were for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lockwren::web {

// Smaller answers cross whole: below this the further requests cost about what they save (the
// interface bench at 10,000 + 10,000 records).
inline constexpr std::size_t kPartsFromSize = 12 * 1024 * 1024;
// Eight side by side bring the 23 MiB document of 50,000 + 50,000 records across some 20 ms
// sooner than four (open_vault, timed in the page).
inline constexpr std::size_t kPartCount = 8;

class AnswerParts {
 public:
  AnswerParts() = default;
  AnswerParts(const AnswerParts&) = delete;
  AnswerParts& operator=(const AnswerParts&) = delete;
  ~AnswerParts() { clear(); }

  // The answer itself when it is small; otherwise its first part, the others held.
  std::string split(std::string answer);

  // The part that a part request's body asks for, once; nothing for any other body.
  std::optional<std::string> take(std::string_view request_body);

  // Whether the body is a part request (and so no call).
  static bool is_part_request(std::string_view request_body);

  // Wipes and drops every part not yet fetched.
  void clear();

 private:
  struct Held {
    std::uint64_t token = 0;
    std::vector<std::optional<std::string>> parts;
  };
  std::uint64_t last_token_ = 0;
  std::vector<Held> held_;
};

}  // namespace lockwren::web
