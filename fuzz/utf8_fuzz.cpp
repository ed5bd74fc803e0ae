// utf8::validate and the two renderings of paths, against a decoder written another way: a
// sequence is judged by the range of code points that its bytes still allow, not by per-lead
// tables. Both must agree on where the first bad sequence starts, how long it is, and whether it
// is merely cut off at the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace {

using lockwren::utf8::Utf8Error;

struct Range {
  std::uint32_t lo;
  std::uint32_t hi;
};

// Code points a sequence of `width` bytes may encode.
Range allowed_for_width(int width) {
  switch (width) {
    case 1:
      return {0, 0x7F};
    case 2:
      return {0x80, 0x7FF};
    case 3:
      return {0x800, 0xFFFF};
    default:
      return {0x10000, 0x10FFFF};
  }
}

// Width that a lead byte announces by its high bits, 0 for a byte that cannot lead.
int announced_width(unsigned char lead) {
  if ((lead & 0x80) == 0) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Whether the first `k` bytes of a `width`-byte sequence (continuation bytes already checked) can
// still be completed to a scalar value: some completion lands in the width's range and outside
// the surrogates.
bool completable(std::string_view seq, std::size_t k, int width) {
  const int lead_bits = width == 1 ? 7 : 7 - width;
  std::uint32_t prefix = static_cast<unsigned char>(seq[0]) & ((1u << lead_bits) - 1);
  for (std::size_t j = 1; j < k; ++j) prefix = (prefix << 6) | (seq[j] & 0x3Fu);
  const int open_bits = 6 * (width - static_cast<int>(k));
  const std::uint32_t lo = prefix << open_bits;
  const std::uint32_t hi = lo | ((1u << open_bits) - 1);
  const Range allowed = allowed_for_width(width);
  const std::uint32_t from = std::max(lo, allowed.lo);
  const std::uint32_t to = std::min(hi, allowed.hi);
  if (from > to) return false;
  return !(from >= 0xD800 && to <= 0xDFFF);
}

std::optional<Utf8Error> reference_validate(std::string_view v) {
  std::size_t i = 0;
  while (i < v.size()) {
    const int width = announced_width(static_cast<unsigned char>(v[i]));
    if (width == 0 || !completable(v.substr(i), 1, width)) return Utf8Error{i, 1};
    std::size_t k = 1;
    while (k < static_cast<std::size_t>(width) && i + k < v.size() &&
           (static_cast<unsigned char>(v[i + k]) & 0xC0) == 0x80 &&
           completable(v.substr(i), k + 1, width)) {
      ++k;
    }
    if (k == static_cast<std::size_t>(width)) {
      i += k;
    } else if (i + k == v.size()) {
      return Utf8Error{i, std::nullopt};
    } else {
      return Utf8Error{i, k};
    }
  }
  return std::nullopt;
}

// Every bad sequence replaced by U+FFFD, a cut-off end by one more.
std::string reference_display(std::string_view v) {
  std::string out;
  while (!v.empty()) {
    const std::optional<Utf8Error> error = reference_validate(v);
    if (!error) return out.append(v);
    out.append(v.substr(0, error->valid_up_to)).append("\xEF\xBF\xBD");
    if (!error->error_len) return out;
    v.remove_prefix(error->valid_up_to + *error->error_len);
  }
  return out;
}

bool same(const std::optional<Utf8Error>& a, const std::optional<Utf8Error>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->valid_up_to == b->valid_up_to && a->error_len == b->error_len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<Utf8Error> found = lockwren::utf8::validate(bytes);
  const std::optional<Utf8Error> expected = reference_validate(bytes);
  if (!same(found, expected)) std::abort();
  if (found) {
    const std::string text = lockwren::utf8::describe(*found);
    const std::string index = std::to_string(found->valid_up_to);
    if (text != (found->error_len
                     ? "invalid utf-8 sequence of " + std::to_string(*found->error_len) +
                           " bytes from index " + index
                     : "incomplete utf-8 byte sequence from index " + index)) {
      std::abort();
    }
  }

  const std::string display = lockwren::utf8::to_display(bytes);
  if (display != reference_display(bytes)) std::abort();

  const std::string quoted = lockwren::utf8::to_quoted(bytes);
  if (lockwren::utf8::validate(quoted) || quoted.size() < 2 || quoted.front() != '"' ||
      quoted.back() != '"') {
    std::abort();
  }
  // Inside the quotes, every quote and control character is escaped.
  const std::string_view inside = std::string_view(quoted).substr(1, quoted.size() - 2);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const auto c = static_cast<unsigned char>(inside[i]);
    if (c < 0x20 || c == 0x7F) std::abort();
    if (c == '\\') {
      ++i;  // the escaped character
    } else if (c == '"') {
      std::abort();
    }
  }
  return 0;
}
