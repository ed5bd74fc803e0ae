#include "crypto/base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/secret_string.h"

namespace lockwren::crypto::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kBad = 0x80;  // any value with this bit set is not a symbol

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kBad);
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

std::uint8_t symbol_value(std::string_view text, std::size_t i) {
  return kDecode[static_cast<unsigned char>(text[i])];
}

std::string encode(std::string_view bytes, bool pad) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t full = n / 3;
  const std::size_t rest = n % 3;
  std::size_t length = full * 4;
  if (rest != 0) length += pad ? 4 : rest + 1;
  std::string out(length, '\0');
  char* o = out.data();
  for (std::size_t g = 0; g < full; ++g, in += 3, o += 4) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 0x3F];
    o[2] = kAlphabet[(v >> 6) & 0x3F];
    o[3] = kAlphabet[v & 0x3F];
  }
  if (rest != 0) {
    const std::uint32_t v =
        (std::uint32_t{in[0]} << 16) | (rest == 2 ? std::uint32_t{in[1]} << 8 : 0);
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 0x3F];
    if (rest == 2) {
      o[2] = kAlphabet[(v >> 6) & 0x3F];
    } else if (pad) {
      o[2] = '=';
    }
    if (pad) o[3] = '=';
  }
  return out;
}

// Decodes the symbols of text[0, body) into out[0, ...). Answers the offset of the first character
// that is not a symbol, or body when all are symbols.
std::size_t decode_symbols(std::string_view text, std::size_t body, unsigned char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t full = body / 4;
  std::size_t g = 0;
  for (; g < full; ++g, in += 4, out += 3) {
    const std::uint32_t a = kDecode[in[0]];
    const std::uint32_t b = kDecode[in[1]];
    const std::uint32_t c = kDecode[in[2]];
    const std::uint32_t d = kDecode[in[3]];
    if (((a | b | c | d) & kBad) != 0) break;
    const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    out[0] = static_cast<unsigned char>(v >> 16);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v);
  }
  // Every group before g is clean, so the first bad character, if any, is at g * 4 or later.
  for (std::size_t i = g * 4; i < body; ++i) {
    if ((symbol_value(text, i) & kBad) != 0) return i;
  }
  const std::size_t rem = body % 4;
  if (rem >= 2) {
    const std::size_t at = full * 4;
    const std::uint32_t v = (std::uint32_t{symbol_value(text, at)} << 18) |
                            (std::uint32_t{symbol_value(text, at + 1)} << 12) |
                            (rem == 3 ? std::uint32_t{symbol_value(text, at + 2)} << 6 : 0);
    out[0] = static_cast<unsigned char>(v >> 16);
    if (rem == 3) out[1] = static_cast<unsigned char>(v >> 8);
  }
  return body;
}

std::size_t decoded_size(std::size_t symbols) {
  const std::size_t rem = symbols % 4;
  return symbols / 4 * 3 + (rem >= 2 ? rem - 1 : 0);
}

// Whether the bits of the last symbol that carry no data are zero.
bool last_symbol_is_canonical(std::string_view text, std::size_t body) {
  const std::size_t rem = body % 4;
  if (rem < 2) return true;
  const std::uint8_t unused_mask = rem == 2 ? 0x0F : 0x03;
  return (symbol_value(text, body - 1) & unused_mask) == 0;
}

std::string invalid_symbol(std::string_view text, std::size_t offset) {
  return "Invalid symbol " + std::to_string(static_cast<unsigned char>(text[offset])) +
         ", offset " + std::to_string(offset) + ".";
}

Status fail(std::string& out, std::string text) {
  wipe(out);
  return Error{std::move(text)};
}

}  // namespace

std::string encode_padded(std::string_view bytes) { return encode(bytes, true); }
std::string encode_unpadded(std::string_view bytes) { return encode(bytes, false); }

Status decode_padded(std::string_view text, std::string& out) {
  const std::size_t length = text.size();
  std::size_t body = length;
  while (body > 0 && text[body - 1] == '=') --body;
  const std::size_t padding = length - body;
  const std::size_t rem = body % 4;

  wipe(out);
  out.resize(decoded_size(body));
  const std::size_t stop = decode_symbols(text, body, reinterpret_cast<unsigned char*>(out.data()));
  if (stop != body) return fail(out, invalid_symbol(text, stop));

  if (padding == 0) {
    if (rem == 1) return fail(out, "Invalid input length: " + std::to_string(length));
    if (rem != 0) return fail(out, "Invalid padding");
  } else {
    // A full group or a lone symbol takes no padding: its first "=" stands where none may.
    if (rem < 2) return fail(out, invalid_symbol(text, body));
    const std::size_t needed = 4 - rem;
    if (padding < needed) return fail(out, "Invalid padding");
    if (padding > needed) return fail(out, invalid_symbol(text, body + needed));
  }
  if (!last_symbol_is_canonical(text, body)) {
    const std::size_t last = body - 1;
    return fail(out, "Invalid last symbol " +
                         std::to_string(static_cast<unsigned char>(text[last])) + ", offset " +
                         std::to_string(last) + ".");
  }
  return ok_status();
}

Status decode_unpadded(std::string_view text, std::string& out) {
  wipe(out);
  out.resize(decoded_size(text.size()));
  const std::size_t stop =
      decode_symbols(text, text.size(), reinterpret_cast<unsigned char*>(out.data()));
  if (stop != text.size() || text.size() % 4 == 1 || !last_symbol_is_canonical(text, text.size())) {
    return fail(out, "invalid Base64 encoding");
  }
  return ok_status();
}

}  // namespace lockwren::crypto::base64
