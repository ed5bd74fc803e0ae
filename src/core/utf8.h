// UTF-8 validation with the exact error positions that the commands report.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lockwren::utf8 {

struct Utf8Error {
  std::size_t valid_up_to;  // bytes before the first bad sequence
  std::optional<std::size_t>
      error_len;  // length of the bad sequence; empty when cut off at the end
};

// Empty when `bytes` is valid UTF-8 (no surrogates, no overlong forms, nothing above U+10FFFF).
std::optional<Utf8Error> validate(std::string_view bytes);

// "invalid utf-8 sequence of N bytes from index I" or "incomplete utf-8 byte sequence from index
// I".
std::string describe(const Utf8Error& error);

// `bytes` with every invalid sequence replaced by U+FFFD.
std::string to_display(std::string_view bytes);

// `bytes` in the quoted form of a string literal: double quotes around it, backslash escapes for
// quotes, backslashes and control characters, \u{..} for other unprintable characters and \xNN for
// each byte that is not part of valid UTF-8.
std::string to_quoted(std::string_view bytes);

}  // namespace lockwren::utf8
