#include "crypto/salt_text.h"

#include <algorithm>
#include <string>

#include "core/utf8.h"

namespace lockwren::crypto {
namespace {

constexpr std::size_t kMinLength = 4;
constexpr std::size_t kMaxLength = 64;

bool allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '.' || c == '-';
}

// The whole character that starts at `at`: one to four bytes of UTF-8, or U+FFFD for bytes that
// are not UTF-8.
std::string character_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  const std::string_view sequence = text.substr(at, std::min(width, text.size() - at));
  if (utf8::validate(sequence)) return "\xEF\xBF\xBD";
  return std::string(sequence);
}

}  // namespace

Status check_salt_text(std::string_view text) {
  if (text.size() < kMinLength) return Error{"salt invalid: value to short"};
  if (text.size() > kMaxLength) return Error{"salt invalid: value to long"};
  const auto bad = std::find_if_not(text.begin(), text.end(), allowed);
  if (bad != text.end()) {
    return Error{"salt invalid: contains invalid character: '" +
                 character_at(text, static_cast<std::size_t>(bad - text.begin())) + "'"};
  }
  return ok_status();
}

}  // namespace lockwren::crypto
