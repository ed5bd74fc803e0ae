// One large text that both ends of the bridge hold, so that it need not cross again.
//
// The native end keeps the last large ASCII answer of a command whose answer may be kept (a
// ciphertext or a vault file, never clear text) and says so in the answer's header ("kept":N);
// the relay keeps the same text under N. A later text that holds the kept one, or lies inside
// it, then crosses as what is left of it and a splice, in either direction: "splice":[N, from,
// length, at] says that `length` characters of text N from `from` belong at `at` of the text
// that crossed. The relay names the text it holds in each call ("held":N). Both ends rebuild the
// whole text before anyone else sees it: the page and the commands see exactly what they would
// have seen without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lockwren::web {

struct Splice {
  std::uint64_t token = 0;
  std::size_t from = 0;
  std::size_t length = 0;
  std::size_t at = 0;
};

// [token, from, length, at]; nullopt for anything else.
std::optional<Splice> read_splice(const nlohmann::json& value);
nlohmann::json write_splice(const Splice& splice);

// A text shorter than this is never kept nor spliced.
inline constexpr std::size_t kSharedTextMin = 64 * 1024;

class SharedText {
 public:
  // The token of the kept text; 0 while none is kept.
  std::uint64_t token() const { return token_; }

  // Keeps `text` if it is large and ASCII (so that an offset means the same at both ends);
  // returns its new token, or 0 when it is not kept (the text kept before stays).
  std::uint64_t keep(std::string_view text);

  // `sent` with the kept part put back; nullopt when the splice names another text or falls
  // outside either text.
  std::optional<std::string> restore(std::string_view sent, const Splice& splice) const;

  // How `text` can cross as a splice of the kept text and what is left of it: when the kept text
  // lies whole inside it after an ASCII start, or it lies whole inside the kept text.
  std::optional<Splice> find_in(std::string_view text) const;

 private:
  std::uint64_t token_ = 0;
  std::string text_;
};

// `text` without the part that `splice` names.
std::string without_spliced(std::string_view text, const Splice& splice);

}  // namespace lockwren::web
