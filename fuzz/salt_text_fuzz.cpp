// The salt text rules that derive_key applies before it hashes: check_salt_text against the rules
// written out here once more, and the decoding that follows for texts that pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "crypto/base64.h"
#include "crypto/salt_text.h"

namespace {

constexpr std::string_view kAllowed =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/.-";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The named character must be U+FFFD or one whole UTF-8 character standing at `at`.
bool names_character_at(std::string_view text, std::size_t at, std::string_view named) {
  if (named == kReplacement) return true;
  if (named.empty() || named.size() > 4 || text.substr(at, named.size()) != named) return false;
  const auto lead = static_cast<unsigned char>(named[0]);
  const std::size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return width == named.size() && !lockwren::utf8::validate(named);
}

void check_rules(std::string_view text) {
  const auto checked = lockwren::crypto::check_salt_text(text);
  if (text.size() < 4) {
    if (checked.ok() || checked.error() != "salt invalid: value to short") std::abort();
    return;
  }
  if (text.size() > 64) {
    if (checked.ok() || checked.error() != "salt invalid: value to long") std::abort();
    return;
  }
  const std::size_t bad = text.find_first_not_of(kAllowed);
  if (bad == std::string_view::npos) {
    if (!checked.ok()) std::abort();
    return;
  }
  constexpr std::string_view prefix = "salt invalid: contains invalid character: '";
  if (checked.ok()) std::abort();
  const std::string& message = checked.error();
  if (!message.starts_with(prefix) || !message.ends_with("'")) std::abort();
  const std::string_view named =
      std::string_view(message).substr(prefix.size(), message.size() - prefix.size() - 1);
  if (!names_character_at(text, bad, named)) std::abort();
}

// A salt text that passed the rules decodes exactly when it is canonical unpadded Base64.
void check_decoding(std::string_view text) {
  if (!lockwren::crypto::check_salt_text(text).ok()) return;
  std::string bytes;
  const bool decoded = lockwren::crypto::base64::decode_unpadded(text, bytes).ok();
  // The first 64 allowed characters are the Base64 alphabet, in order.
  const std::size_t last_value = kAllowed.find(text.back());
  const std::size_t unused_bits = text.size() % 4 == 2 ? 0x0F : text.size() % 4 == 3 ? 0x03 : 0;
  const bool canonical = text.find_first_of(".-") == std::string_view::npos &&
                         text.size() % 4 != 1 && (last_value & unused_bits) == 0;
  if (decoded != canonical) std::abort();
  if (decoded && (bytes.size() != text.size() * 3 / 4 ||
                  lockwren::crypto::base64::encode_unpadded(bytes) != text)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_rules(text);
  check_decoding(text);
  return 0;
}
