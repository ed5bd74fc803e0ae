#include "web/shared_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lockwren::web {
namespace {

using nlohmann::json;

// A ciphertext-like text: ASCII, no repeats that a probe could find in the wrong place. The same
// generator as the shared case table's {"random": length, "seed": n}.
std::string random_text(std::size_t size, std::uint32_t seed) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(size, 'A');
  std::uint32_t state = seed;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = kAlphabet[(state >> 16) & 63];
  }
  return text;
}

// A text of the shared case table, written as a list of pieces.
std::string text_of(const json& pieces, const std::string& kept) {
  std::string text;
  for (const json& piece : pieces) {
    if (piece.is_string()) {
      text += piece.get<std::string>();
    } else if (piece.contains("random")) {
      text += random_text(piece.at("random"), piece.at("seed"));
    } else {
      text += kept.substr(piece.at("kept").at(0), piece.at("kept").at(1));
    }
  }
  return text;
}

// One case of the table that the relay's tests read as well: the relay sends `next` as `sent` and
// a splice of `kept`; this end puts them back together.
struct SplicedCase {
  std::string label;
  std::string kept;
  std::string next;
  Splice splice;  // the token is the first one this end gives
  std::string sent;
};

void PrintTo(const SplicedCase& c, std::ostream* os) { *os << c.label; }

std::vector<SplicedCase> load_spliced_cases() {
  std::ifstream in(LOCKWREN_SHARED_TEXT_CASES);
  const json table = json::parse(in);
  std::vector<SplicedCase> cases;
  for (const json& c : table.at("cases")) {
    if (c.at("splice").is_null()) continue;  // crosses whole: nothing to put back here
    const std::string kept = text_of(c.at("kept"), "");
    const json& splice = c.at("splice");
    cases.push_back({c.at("label"), kept, text_of(c.at("next"), kept),
                     Splice{1, splice.at(0), splice.at(1), splice.at(2)},
                     text_of(c.at("sent"), kept)});
  }
  return cases;
}

class SplicedTextTest : public ::testing::TestWithParam<SplicedCase> {};

TEST_P(SplicedTextTest, PutsTheSplicedPartBackExactly) {
  const SplicedCase& c = GetParam();
  SharedText shared;
  ASSERT_EQ(shared.keep(c.kept), 1u);
  const std::optional<std::string> restored = shared.restore(c.sent, c.splice);
  ASSERT_TRUE(restored.has_value());
  EXPECT_TRUE(*restored == c.next) << "restored text differs from the text the relay was given";
}

INSTANTIATE_TEST_SUITE_P(SharedTextCases, SplicedTextTest,
                         ::testing::ValuesIn(load_spliced_cases()),
                         [](const ::testing::TestParamInfo<SplicedCase>& test) {
                           return test.param.label;
                         });

TEST(SharedTextTest, KeepsAsciiTextsOfAnySizeEachUnderANewToken) {
  SharedText shared;
  EXPECT_EQ(shared.keep(random_text(100, 1) + "\xC3\xA9"), 0u) << "beyond ASCII";
  EXPECT_EQ(shared.token(), 0u);
  EXPECT_EQ(shared.keep("short"), 1u) << "whether it is worth holding is the relay's decision";
  EXPECT_EQ(shared.keep(random_text(70000, 2)), 2u);
  EXPECT_EQ(shared.keep("\xE4\xB8\xAD"), 0u);
  EXPECT_EQ(shared.token(), 2u) << "a text that is not kept leaves the kept one in place";
}

TEST(SharedTextTest, RestoresNothingFromASpliceThatDoesNotFit) {
  const std::string kept = random_text(1000, 3);
  SharedText shared;
  EXPECT_FALSE(shared.restore("", Splice{0, 0, 0, 0})) << "nothing kept yet";
  shared.keep(kept);
  struct Case {
    const char* label;
    std::string sent;
    Splice splice;
  };
  const Case cases[] = {
      {"a token not yet given", "abc", {2, 0, 10, 0}},
      {"no token", "abc", {0, 0, 10, 0}},
      {"from beyond the end", "abc", {1, kept.size(), 1, 0}},
      {"a length that runs past the end", "abc", {1, 10, kept.size(), 0}},
      {"an insertion point beyond the text that crossed", "abc", {1, 0, 10, 4}},
      {"a length that wraps around", "abc", {1, 1, SIZE_MAX, 0}},
      {"an insertion point after text beyond ASCII",
       "\xE4\xB8\xAD"
       "abc",
       {1, 0, 10, 1}},
      {"an insertion point inside a character beyond ASCII", "a\xE4\xB8\xAD", {1, 0, 10, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(shared.restore(c.sent, c.splice)) << c.label;
  }
  EXPECT_EQ(shared.restore("abc", Splice{1, 5, 3, 1}), "a" + kept.substr(5, 3) + "bc");
  EXPECT_EQ(shared.restore("ab\xE4\xB8\xAD", Splice{1, 5, 3, 2}),
            "ab" + kept.substr(5, 3) + "\xE4\xB8\xAD")
      << "text beyond ASCII after the insertion point";
}

TEST(SharedTextTest, ReadsASpliceOfFourCountsOnly) {
  const std::optional<Splice> splice = read_splice(json::parse("[3,1,2,0]"));
  ASSERT_TRUE(splice.has_value());
  EXPECT_EQ((std::vector<std::size_t>{splice->token, splice->from, splice->length, splice->at}),
            (std::vector<std::size_t>{3, 1, 2, 0}));
  for (const char* text : {"[3,1,2]", "[3,1,2,0,0]", "[3,-1,2,0]", "[3,1.5,2,0]", R"([3,"1",2,0])",
                           R"({"token":3})", "null"}) {
    EXPECT_FALSE(read_splice(json::parse(text))) << text;
  }
}

}  // namespace
}  // namespace lockwren::web
