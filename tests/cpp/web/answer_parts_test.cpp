#include "web/answer_parts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lockwren::web {
namespace {

std::string part_request(std::uint64_t token, std::size_t index) {
  return "{\"part\":[" + std::to_string(token) + "," + std::to_string(index) + "]}";
}

// An answer of `size` bytes that no two places of which are alike over a short stretch.
std::string answer_of(std::size_t size) {
  std::string answer(size, '\0');
  for (std::size_t i = 0; i < size; ++i) answer[i] = static_cast<char>((i * 131) >> 3);
  return answer;
}

TEST(AnswerParts, SendsASmallAnswerWholeAndHoldsNothing) {
  AnswerParts parts;
  const std::string small = answer_of(kPartsFromSize - 1);
  EXPECT_TRUE(parts.split(small) == small);
  EXPECT_FALSE(parts.take(part_request(1, 1)));
}

TEST(AnswerParts, HandsOutEachFurtherPartOnceAndTheyMakeTheAnswer) {
  AnswerParts parts;
  const std::size_t size = kPartsFromSize + 3;
  const std::string answer = answer_of(size);
  const std::string first = parts.split(answer);
  const std::string line = "P1," + std::to_string(kPartCount) + "," + std::to_string(size) + "\n";
  ASSERT_TRUE(first.starts_with(line));
  std::string whole = first.substr(line.size());
  for (std::size_t index = 1; index < kPartCount; ++index) {
    std::optional<std::string> part = parts.take(part_request(1, index));
    ASSERT_TRUE(part) << index;
    whole += *part;
    EXPECT_FALSE(parts.take(part_request(1, index))) << "part " << index << " again";
  }
  EXPECT_TRUE(whole == answer);
  EXPECT_TRUE(parts.split(answer).starts_with("P2,")) << "each split answer has a token of its own";
}

TEST(AnswerParts, RefusesWhatItDoesNotHold) {
  AnswerParts parts;
  parts.split(answer_of(kPartsFromSize));
  for (const std::string& body :
       {part_request(2, 1), part_request(1, 0), part_request(1, kPartCount),
        std::string("{\"part\":[1]}"), std::string("{\"part\":[1,\"1\"]}"),
        std::string("{\"part\":[1,1],\"x\":0}"), std::string("{\"part\":")}) {
    EXPECT_FALSE(parts.take(body)) << body;
  }
  parts.clear();
  EXPECT_FALSE(parts.take(part_request(1, 1))) << "the parts of a page that is gone";
}

}  // namespace
}  // namespace lockwren::web
