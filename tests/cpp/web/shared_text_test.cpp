#include "web/shared_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lockwren::web {
namespace {

using nlohmann::json;

// A ciphertext-like text: ASCII, no repeats that a probe could find in the wrong place.
std::string base64_like(std::size_t size, unsigned seed) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(size, 'A');
  unsigned state = seed;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = kAlphabet[(state >> 16) & 63];
  }
  return text;
}

TEST(SharedTextTest, KeepsOnlyLargeAsciiTextsEachUnderANewToken) {
  SharedText shared;
  EXPECT_EQ(shared.keep(base64_like(kSharedTextMin - 1, 1)), 0u);
  EXPECT_EQ(shared.keep(base64_like(kSharedTextMin, 1) + "\xC3\xA9"), 0u);
  EXPECT_EQ(shared.token(), 0u);
  EXPECT_EQ(shared.keep(base64_like(kSharedTextMin, 1)), 1u);
  EXPECT_EQ(shared.keep(base64_like(kSharedTextMin, 2)), 2u);
  EXPECT_EQ(shared.keep("short"), 0u);
  EXPECT_EQ(shared.token(), 2u) << "a text that is not kept leaves the kept one in place";
}

TEST(SharedTextTest, FindsTheKeptTextInsideALargerOneAndALargeOneInsideIt) {
  const std::string kept = base64_like(3 * kSharedTextMin, 7);
  const std::string envelope = R"({"salt":"c2FsdA==","encryptedData":")" + kept + R"("})";
  struct Case {
    const char* label;
    std::string text;
    std::optional<Splice> expected;
  };
  const Case cases[] = {
      {"the same text", kept, Splice{1, 0, kept.size(), 0}},
      {"inside an envelope", envelope, Splice{1, 0, kept.size(), 36}},
      {"followed by text beyond ASCII", kept + "\xE4\xB8\xAD", Splice{1, 0, kept.size(), 0}},
      {"a large part of it", kept.substr(100, kSharedTextMin), Splice{1, 100, kSharedTextMin, 0}},
      {"after text beyond ASCII", "\xE4\xB8\xAD" + kept, std::nullopt},
      {"a part too small", kept.substr(100, kSharedTextMin - 1), std::nullopt},
      {"another text", base64_like(3 * kSharedTextMin, 8), std::nullopt},
      {"all but its last character", "x" + kept.substr(0, kept.size() - 1) + "x", std::nullopt},
  };
  SharedText shared;
  shared.keep(kept);
  for (const Case& c : cases) {
    const std::optional<Splice> found = shared.find_in(c.text);
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.label;
    if (!found) continue;
    EXPECT_EQ(write_splice(*found), write_splice(*c.expected)) << c.label;
    EXPECT_EQ(shared.restore(without_spliced(c.text, *found), *found), c.text) << c.label;
  }
}

TEST(SharedTextTest, RestoresNothingFromASpliceOfAnotherTextOrOutsideIt) {
  const std::string kept = base64_like(kSharedTextMin, 3);
  SharedText shared;
  EXPECT_FALSE(shared.restore("", Splice{0, 0, 0, 0})) << "nothing kept yet";
  shared.keep(kept);
  const Splice cases[] = {
      {2, 0, 10, 0},            // a token not yet given
      {0, 0, 10, 0},            // no token
      {1, kept.size(), 1, 0},   // from beyond the end
      {1, 10, kept.size(), 0},  // a length that runs past the end
      {1, 0, 10, 4},            // an insertion point beyond the text that crossed
      {1, 1, SIZE_MAX, 0},      // a length that wraps around
  };
  for (const Splice& splice : cases) {
    EXPECT_FALSE(shared.restore("abc", splice)) << write_splice(splice).dump();
  }
  EXPECT_EQ(shared.restore("abc", Splice{1, 5, 3, 1}), "a" + kept.substr(5, 3) + "bc");
}

TEST(SharedTextTest, ReadsASpliceOfFourCountsOnly) {
  EXPECT_EQ(write_splice(*read_splice(json::parse("[3,1,2,0]"))), json::parse("[3,1,2,0]"));
  for (const char* text : {"[3,1,2]", "[3,1,2,0,0]", "[3,-1,2,0]", "[3,1.5,2,0]", R"([3,"1",2,0])",
                           R"({"token":3})", "null"}) {
    EXPECT_FALSE(read_splice(json::parse(text))) << text;
  }
}

}  // namespace
}  // namespace lockwren::web
