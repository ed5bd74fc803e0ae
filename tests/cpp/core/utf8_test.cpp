#include "core/utf8.h"

#include <gtest/gtest.h>

namespace lockwren::utf8 {
namespace {

struct ValidateCase {
  std::string bytes;
  std::string expected;  // empty: valid
};

TEST(Utf8, ValidateReportsTheFirstBadSequenceLikeTheCommandsDo) {
  const ValidateCase cases[] = {
      {"", ""},
      {"plain ascii", ""},
      {"\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x94\x90", ""},
      {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong lead
      {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"x\xE4\xB8z", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xF0\x9F\x94z", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"abc\xE4\xB8", "incomplete utf-8 byte sequence from index 3"},
      {"\xF0", "incomplete utf-8 byte sequence from index 0"},
  };
  for (const auto& c : cases) {
    const auto error = validate(c.bytes);
    EXPECT_EQ(error ? describe(*error) : std::string(), c.expected) << c.bytes;
  }
}

TEST(Utf8, DisplayFormReplacesEachBadSequenceOnce) {
  EXPECT_EQ(to_display("/home/a\xFF"
                       "b"),
            "/home/a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(to_display("x\xE4\xB8z"), "x\xEF\xBF\xBDz");
  EXPECT_EQ(to_display("end\xE4\xB8"), "end\xEF\xBF\xBD");
  EXPECT_EQ(to_display("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
}

TEST(Utf8, QuotedFormEscapesLikeAStringLiteral) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/.local/state/lockwren/lockwren.log",
       "\"/home/u/.local/state/lockwren/lockwren.log\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"it's", "\"it's\""},
      {"tab\there\r\n", "\"tab\\there\\r\\n\""},
      {std::string("nul\0", 4), "\"nul\\0\""},
      {"bell\x07", "\"bell\\u{7}\""},
      {"del\x7F", "\"del\\u{7f}\""},
      {"bad\xFF\xFE", "\"bad\\xFF\\xFE\""},
      {"cut\xE4\xB8", "\"cut\\xE4\\xB8\""},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\"\xE4\xB8\xAD\xE6\x96\x87\""},
  };
  for (const auto& [raw, quoted] : cases) EXPECT_EQ(to_quoted(raw), quoted);
}

}  // namespace
}  // namespace lockwren::utf8
