#include "storage/vault_envelope.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace lockwren::storage {
namespace {

using nlohmann::json;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_blanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && is_blank(text[at])) ++at;
}

// Eight bytes at a time: a byte below 0x20 is one that subtracting 0x20 takes below zero
// (its top bit set) while its own top bit is clear. The large encrypted text is thus checked
// at about the speed of reading it.
bool has_control_character(std::string_view text) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020;
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  std::size_t at = 0;
  std::uint64_t found = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    found |= (word - kSpaces) & ~word & kTopBits;
  }
  for (; at < text.size(); ++at) found |= static_cast<unsigned char>(text[at]) < 0x20;
  return found != 0;
}

// A string with neither escapes nor control characters at `at`: its bytes between the quotes,
// with `at` moved past it. Anything else is left to the full parser.
std::optional<std::string_view> plain_string(std::string_view text, std::size_t& at) {
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  const std::size_t end = text.find('"', at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view inside = text.substr(at + 1, end - at - 1);
  if (inside.find('\\') != std::string_view::npos) return std::nullopt;
  if (has_control_character(inside)) return std::nullopt;
  at = end + 1;
  return inside;
}

// An envelope as this program writes it, an object whose names and values are all plain
// strings; the answer for such a text, or nothing for any other.
std::optional<std::optional<std::string_view>> member_of_plain_object(std::string_view text,
                                                                      std::string_view name) {
  std::optional<std::string_view> found;
  std::size_t at = 0;
  skip_blanks(text, at);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  ++at;
  skip_blanks(text, at);
  if (at < text.size() && text[at] == '}') {
    ++at;
  } else {
    for (;;) {
      const std::optional<std::string_view> member = plain_string(text, at);
      if (!member) return std::nullopt;
      skip_blanks(text, at);
      if (at >= text.size() || text[at] != ':') return std::nullopt;
      ++at;
      skip_blanks(text, at);
      const std::optional<std::string_view> value = plain_string(text, at);
      if (!value) return std::nullopt;
      if (*member == name) found = value;
      skip_blanks(text, at);
      if (at >= text.size()) return std::nullopt;
      if (text[at] == '}') {
        ++at;
        break;
      }
      if (text[at] != ',') return std::nullopt;
      ++at;
      skip_blanks(text, at);
    }
  }
  skip_blanks(text, at);
  if (at != text.size()) return std::nullopt;
  return found;
}

// Any other JSON text, read event by event: a hostile file builds no document in memory however
// deeply it nests.
class MemberReader : public json::json_sax_t {
 public:
  MemberReader(std::string_view name, std::string& value) : name_(name), value_(value) {}

  bool found() const { return found_; }

  bool null() override { return other_value(); }
  bool boolean(bool) override { return other_value(); }
  bool number_integer(number_integer_t) override { return other_value(); }
  bool number_unsigned(number_unsigned_t) override { return other_value(); }
  bool number_float(number_float_t, const string_t&) override { return other_value(); }
  bool binary(binary_t&) override { return other_value(); }
  bool string(string_t& text) override {
    if (named_member()) {
      value_.swap(text);
      found_ = true;
    }
    return true;
  }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& member) override {
    if (depth_ == 1) at_name_ = member == name_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Whether the value now read is the top-level object's member of the name.
  bool named_member() const { return depth_ == 1 && top_is_object_ && at_name_; }

  bool other_value() {
    if (named_member()) found_ = false;
    return true;
  }
  bool open(bool object) {
    if (named_member()) found_ = false;
    if (depth_ == 0) top_is_object_ = object;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::string_view name_;
  std::string& value_;
  std::size_t depth_ = 0;
  bool top_is_object_ = false;
  bool at_name_ = false;
  bool found_ = false;
};

}  // namespace

Result<std::optional<std::string_view>> envelope_member(std::string_view text,
                                                        std::string_view name,
                                                        std::string& unescaped) {
  if (auto plain = member_of_plain_object(text, name)) return *plain;
  MemberReader reader(name, unescaped);
  if (!json::sax_parse(text, &reader)) return Error{kEnvelopeNotJson};
  if (!reader.found()) return std::optional<std::string_view>();
  return std::optional<std::string_view>(unescaped);
}

}  // namespace lockwren::storage
