#include "crypto/base64.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The two symbols of every 12-bit value, the first in the low byte so that a little-endian store
// puts them in order: one lookup per half group.
static_assert(std::endian::native == std::endian::little);
constexpr std::array<std::uint16_t, 4096> make_pair_table() {
  std::array<std::uint16_t, 4096> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[i >> 6]) |
                                          static_cast<unsigned char>(kAlphabet[i & 0x3F]) << 8);
  }
  return table;
}
constexpr std::array<std::uint16_t, 4096> kPairs = make_pair_table();

std::size_t encoded_length(std::size_t size, bool pad) {
  const std::size_t rest = size % 3;
  return size / 3 * 4 + (rest == 0 ? 0 : pad ? 4 : rest + 1);
}

// Each group of 3 bytes is read before its 4 symbols are written, so `out` may start before `in`
// in the same buffer as long as the symbols never catch up with bytes not yet read: true when the
// bytes end where the text ends (see encode_padded_in_place).
void encode_into(const unsigned char* in, std::size_t size, char* out, bool pad) {
  const std::size_t full = size / 3;
  const std::size_t rest = size % 3;
  for (std::size_t g = 0; g < full; ++g, in += 3, out += 4) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    const std::uint16_t high = kPairs[v >> 12];
    const std::uint16_t low = kPairs[v & 0xFFF];
    std::memcpy(out, &high, 2);
    std::memcpy(out + 2, &low, 2);
  }
  if (rest != 0) {
    const std::uint32_t v =
        (std::uint32_t{in[0]} << 16) | (rest == 2 ? std::uint32_t{in[1]} << 8 : 0);
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 0x3F];
    if (rest == 2) {
      out[2] = kAlphabet[(v >> 6) & 0x3F];
    } else if (pad) {
      out[2] = '=';
    }
    if (pad) out[3] = '=';
  }
}

std::string encode(std::string_view bytes, bool pad) {
  std::string out(encoded_length(bytes.size(), pad), '\0');
  encode_into(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data(), pad);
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

std::size_t padded_length(std::size_t size) { return encoded_length(size, true); }

void encode_padded_in_place(std::string& buffer, std::size_t size) {
  // Group g is written to [4g, 4g + 4) after being read from [start + 3g, start + 3g + 3); the
  // write stays clear of group g + 1 while 4g + 4 <= start + 3g + 3, that is g + 1 <= start, and
  // start = 4 * ceil(size / 3) - size is at least ceil(size / 3), the number of groups.
  const std::size_t start = buffer.size() - size;
  encode_into(reinterpret_cast<const unsigned char*>(buffer.data() + start), size, buffer.data(),
              true);
}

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
