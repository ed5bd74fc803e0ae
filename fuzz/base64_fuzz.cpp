// The strict Base64 decoders. The input serves twice: as a text to decode and as bytes to encode.
//
// Strictness shows as a round trip: a text that decodes must be exactly the encoding of what it
// decodes to (one spelling per byte string), and every encoding must decode back. A refused text
// gets one of the fixed error texts, with the offending byte and offset where it names them, and
// an empty output.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "crypto/base64.h"

namespace {

namespace base64 = lockwren::crypto::base64;

bool is_symbol(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// "PREFIX B, offset O." naming a byte of `text`: answers the offset, or npos if the message is
// not of that form or names another byte.
std::size_t named_offset(std::string_view message, std::string_view prefix, std::string_view text) {
  if (!message.starts_with(prefix) || !message.ends_with(".")) return std::string_view::npos;
  unsigned byte = 0;
  std::size_t offset = 0;
  const std::string rest(message.substr(prefix.size()));
  char tail = '\0';
  if (std::sscanf(rest.c_str(), "%u, offset %zu%c", &byte, &offset, &tail) != 3 || tail != '.') {
    return std::string_view::npos;
  }
  if (offset >= text.size() || static_cast<unsigned char>(text[offset]) != byte) {
    return std::string_view::npos;
  }
  return offset;
}

void check_padded_refusal(std::string_view text, const std::string& message) {
  if (message == "Invalid padding") return;
  if (message == "Invalid input length: " + std::to_string(text.size())) {
    if (text.size() % 4 == 0) std::abort();
    return;
  }
  if (const std::size_t at = named_offset(message, "Invalid symbol ", text);
      at != std::string_view::npos) {
    if (is_symbol(text[at])) std::abort();  // only a non-symbol or a misplaced "=" is named
    return;
  }
  if (const std::size_t at = named_offset(message, "Invalid last symbol ", text);
      at != std::string_view::npos) {
    if (!is_symbol(text[at])) std::abort();
    return;
  }
  std::abort();  // no such error text
}

void check_decoders(std::string_view text) {
  std::string out = "stale";
  const auto padded = base64::decode_padded(text, out);
  if (padded.ok()) {
    if (base64::encode_padded(out) != text) std::abort();
  } else {
    if (!out.empty()) std::abort();
    check_padded_refusal(text, padded.error());
  }

  out = "stale";
  const auto unpadded = base64::decode_unpadded(text, out);
  if (unpadded.ok()) {
    if (base64::encode_unpadded(out) != text) std::abort();
  } else if (!out.empty() || unpadded.error() != "invalid Base64 encoding") {
    std::abort();
  }
}

void check_encoders(std::string_view bytes) {
  std::string out;
  const std::string padded = base64::encode_padded(bytes);
  if (padded.size() != (bytes.size() + 2) / 3 * 4) std::abort();
  if (!base64::decode_padded(padded, out).ok() || out != bytes) std::abort();
  const std::string unpadded = base64::encode_unpadded(bytes);
  if (unpadded != padded.substr(0, padded.find('='))) std::abort();
  if (!base64::decode_unpadded(unpadded, out).ok() || out != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_decoders(input);
  check_encoders(input);
  return 0;
}
