#include "web/shared_text.h"

#include <algorithm>

namespace lockwren::web {
namespace {

// The start that is looked for first; the whole text is then compared from there.
constexpr std::size_t kProbe = 64;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where `part` lies whole inside `whole`, if it does.
std::optional<std::size_t> find_whole(std::string_view whole, std::string_view part) {
  const std::size_t at = whole.find(part.substr(0, kProbe));
  if (at == std::string_view::npos || whole.substr(at, part.size()) != part) return std::nullopt;
  return at;
}

}  // namespace

std::optional<Splice> read_splice(const nlohmann::json& value) {
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  for (const auto& number : value) {
    if (!number.is_number_unsigned()) return std::nullopt;
  }
  return Splice{value[0].get<std::uint64_t>(), value[1].get<std::size_t>(),
                value[2].get<std::size_t>(), value[3].get<std::size_t>()};
}

nlohmann::json write_splice(const Splice& splice) {
  return nlohmann::json::array({splice.token, splice.from, splice.length, splice.at});
}

std::uint64_t SharedText::keep(std::string_view text) {
  if (text.size() < kSharedTextMin || !is_ascii(text)) return 0;
  text_.assign(text);
  return ++token_;
}

std::optional<std::string> SharedText::restore(std::string_view sent, const Splice& splice) const {
  if (token_ == 0 || splice.token != token_ || splice.from > text_.size() ||
      splice.length > text_.size() - splice.from || splice.at > sent.size()) {
    return std::nullopt;
  }
  std::string whole;
  whole.reserve(sent.size() + splice.length);
  whole.append(sent.substr(0, splice.at));
  whole.append(std::string_view(text_).substr(splice.from, splice.length));
  whole.append(sent.substr(splice.at));
  return whole;
}

std::optional<Splice> SharedText::find_in(std::string_view text) const {
  if (token_ == 0 || text.size() < kSharedTextMin) return std::nullopt;
  if (text.size() >= text_.size()) {
    const std::optional<std::size_t> at = find_whole(text, text_);
    if (at && is_ascii(text.substr(0, *at))) return Splice{token_, 0, text_.size(), *at};
  } else if (const std::optional<std::size_t> from = find_whole(text_, text)) {
    return Splice{token_, *from, text.size(), 0};
  }
  return std::nullopt;
}

std::string without_spliced(std::string_view text, const Splice& splice) {
  std::string rest;
  rest.reserve(text.size() - splice.length);
  rest.append(text.substr(0, splice.at));
  rest.append(text.substr(splice.at + splice.length));
  return rest;
}

}  // namespace lockwren::web
