#include "core/utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace lockwren::utf8 {
namespace {

int lead_width(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Validates the sequence starting at `i`; returns its length, or fills `error`.
std::size_t check_sequence(std::string_view v, std::size_t i, std::optional<Utf8Error>& error) {
  const auto first = static_cast<unsigned char>(v[i]);
  const int width = lead_width(first);
  if (width == 1) return 1;
  auto fail = [&](std::optional<std::size_t> len) {
    error = Utf8Error{i, len};
    return std::size_t{0};
  };
  if (width == 0) return fail(1);
  if (i + 1 >= v.size()) return fail(std::nullopt);
  const auto second = static_cast<unsigned char>(v[i + 1]);
  bool second_ok = false;
  switch (width) {
    case 2:
      second_ok = is_continuation(second);
      break;
    case 3:
      second_ok = (first == 0xE0)   ? (second >= 0xA0 && second <= 0xBF)
                  : (first == 0xED) ? (second >= 0x80 && second <= 0x9F)
                                    : is_continuation(second);
      break;
    default:
      second_ok = (first == 0xF0)   ? (second >= 0x90 && second <= 0xBF)
                  : (first == 0xF4) ? (second >= 0x80 && second <= 0x8F)
                                    : is_continuation(second);
      break;
  }
  if (!second_ok) return fail(1);
  for (int k = 2; k < width; ++k) {
    if (i + k >= v.size()) return fail(std::nullopt);
    if (!is_continuation(static_cast<unsigned char>(v[i + k]))) return fail(k);
  }
  return static_cast<std::size_t>(width);
}

char32_t decode_valid(std::string_view v, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(v[i + k]); };
  switch (len) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    case 3:
      return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    default:
      return ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) |
             (b(3) & 0x3Fu);
  }
}

bool is_unprintable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case 0xAD:
    case 0x061C:
    case 0x180E:
    case 0xFEFF:
      return true;
    default:
      break;
  }
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000);
}

}  // namespace

std::optional<Utf8Error> validate(std::string_view bytes) {
  std::optional<Utf8Error> error;
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    // Vault documents are mostly ASCII: step over such runs eight bytes at a time.
    while (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= size) break;
    const std::size_t len = check_sequence(bytes, i, error);
    if (error) return error;
    i += len;
  }
  return std::nullopt;
}

std::string describe(const Utf8Error& error) {
  if (error.error_len) {
    return "invalid utf-8 sequence of " + std::to_string(*error.error_len) + " bytes from index " +
           std::to_string(error.valid_up_to);
  }
  return "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
}

std::string to_display(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::optional<Utf8Error> error;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = check_sequence(bytes, i, error);
    if (!error) {
      out.append(bytes.substr(i, len));
      i += len;
      continue;
    }
    out.append("\xEF\xBF\xBD");
    i = error->error_len ? i + *error->error_len : bytes.size();
    error.reset();
  }
  return out;
}

std::string to_quoted(std::string_view bytes) {
  std::string out = "\"";
  std::optional<Utf8Error> error;
  char buf[16];
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = check_sequence(bytes, i, error);
    if (error) {
      const std::size_t bad = error->error_len.value_or(bytes.size() - i);
      for (std::size_t k = 0; k < bad; ++k) {
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(bytes[i + k]));
        out.append(buf);
      }
      i += bad;
      error.reset();
      continue;
    }
    const char32_t c = decode_valid(bytes, i, len);
    switch (c) {
      case U'"':
        out.append("\\\"");
        break;
      case U'\\':
        out.append("\\\\");
        break;
      case U'\t':
        out.append("\\t");
        break;
      case U'\r':
        out.append("\\r");
        break;
      case U'\n':
        out.append("\\n");
        break;
      case U'\0':
        out.append("\\0");
        break;
      default:
        if (is_unprintable(c)) {
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out.append(buf);
        } else {
          out.append(bytes.substr(i, len));
        }
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

}  // namespace lockwren::utf8
