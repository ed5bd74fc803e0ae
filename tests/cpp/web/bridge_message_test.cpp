#include "web/bridge_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "web/answer_id.h"

namespace lockwren {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// One labelled case of the message table that the page's relay is tested with as well.
struct CallCase {
  std::string label;
  std::string message;
  json call;  // the call as read, {"id":...,"name":...,"args":...}; null when it must be refused
  std::optional<std::string> sent;  // what the page's relay passes on instead, if it rewrites it
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.label; }

std::vector<CallCase> load_cases() {
  std::ifstream in(LOCKWREN_BRIDGE_CASES);
  const json table = json::parse(in);
  std::vector<CallCase> cases;
  for (const json& c : table.at("cases")) {
    cases.push_back({c.at("label"), c.at("message"), c.at("call"),
                     c.contains("sent") ? std::optional<std::string>(c.at("sent")) : std::nullopt});
  }
  return cases;
}

class ReadCallTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(ReadCallTest, ReadsTheCallOrRefusesItUnderItsId) {
  const CallCase& c = GetParam();
  const std::optional<BridgeCall> call = read_call(c.message);
  if (c.call.is_null()) {
    EXPECT_FALSE(call.has_value());
  } else {
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ((json{{"id", call->id}, {"name", call->name}, {"args", call->args}}), c.call);
  }
  if (c.sent) {  // every call the relay writes anew can be read, under the call's id
    const std::optional<BridgeCall> sent = read_call(*c.sent);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->id, json::parse(*c.sent).at("id"));
    if (!c.call.is_null()) {
      EXPECT_EQ(sent->id, c.call.at("id"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Messages, ReadCallTest, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<CallCase>& test) {
                           return test.param.label;
                         });

// One labelled case of the table of call bodies: `body`, then `filler` zero bytes.
struct BodyCase {
  std::string label;
  std::string body;
  std::optional<std::string> message;  // nothing when the body holds none
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.label; }

std::vector<BodyCase> load_body_cases() {
  std::ifstream in(LOCKWREN_BRIDGE_CASES);
  const json table = json::parse(in);
  std::vector<BodyCase> cases;
  for (const json& c : table.at("bodies")) {
    const json& message = c.at("message");
    cases.push_back(
        {c.at("label"),
         c.at("body").get<std::string>() + std::string(c.at("filler").get<std::size_t>(), '\0'),
         message.is_null() ? std::nullopt : std::optional<std::string>(message)});
  }
  return cases;
}

struct BodyRead {
  std::optional<std::string> message;
  std::size_t kept = 0;  // how many of the body's bytes went into the body's buffer
};

// Reads `body` into a CallBody as a stream would hand it over, at most `block` bytes a read, and
// skips what it is told to skip.
BodyRead read_in_blocks(const std::string& body, std::size_t block) {
  CallBody read;
  BodyRead result;
  std::size_t at = 0;
  while (at < body.size()) {
    const std::span<char> room = read.room();
    if (room.empty()) break;  // the rest is filler
    const std::size_t count = std::min({block, room.size(), body.size() - at});
    std::copy_n(body.data() + at, count, room.data());
    read.received(count);
    at += count;
    result.kept += count;
  }
  const std::optional<std::string_view> message = read.message();
  if (message) result.message = std::string(*message);
  return result;
}

class CallBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(CallBodyTest, ReadsTheMessageHoweverTheBodyArrives) {
  const BodyCase& c = GetParam();
  for (const std::size_t block : {std::size_t{1}, std::size_t{3}, c.body.size() + 1}) {
    EXPECT_EQ(read_in_blocks(c.body, block).message, c.message) << "in blocks of " << block;
  }
  if (c.message && c.message->starts_with('{')) {
    EXPECT_TRUE(read_call(*c.message).has_value());  // what the page's relay frames is a call
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, CallBodyTest, ::testing::ValuesIn(load_body_cases()),
                         [](const ::testing::TestParamInfo<BodyCase>& test) {
                           return test.param.label;
                         });

TEST(CallBodyTest, KeepsNoFillerBeyondTheFirstBlock) {
  const std::string message = R"({"id":1,"name":"derive_key","args":{"password":"p"}})";
  const std::string line = "F" + std::to_string(message.size()) + "\n";
  const std::string padded = line + message + std::string(4 * 1024 * 1024, '\0');
  const BodyRead read = read_in_blocks(padded, padded.size());
  EXPECT_EQ(read.message, message);
  EXPECT_LE(read.kept, 16 * 1024);

  // A message larger than the first block is kept up to its end, and no further.
  const std::string long_message = message + std::string(100 * 1000, ' ');
  const std::string long_line = "F" + std::to_string(long_message.size()) + "\n";
  const BodyRead long_read =
      read_in_blocks(long_line + long_message + std::string(4 * 1024 * 1024, '\0'), 64 * 1024);
  EXPECT_EQ(long_read.message, long_message);
  EXPECT_EQ(long_read.kept, long_line.size() + long_message.size());
}

TEST(BridgeMessageTest, IdIsReadFromAnyHeaderThatIsAnObject) {
  EXPECT_EQ(read_id(R"({"id":7,"name":5})"), json(7));
  EXPECT_EQ(read_id("{\"id\":8,\"text\":1}\ntext"), json(8));
  EXPECT_EQ(read_id(R"({"name":"vault_exists","args":{}})"), json());
  EXPECT_EQ(read_id(R"({"id":9,"args":{"data":"\ud800"}})"), json());  // not JSON to us
  EXPECT_EQ(read_id("vault_exists"), json());
}

TEST(BridgeMessageTest, RawTextKeepsNulCharactersAndLineBreaks) {
  const std::string text = "a\0b\nc"s;
  const std::optional<BridgeCall> call =
      read_call(R"({"id":1,"name":"save_vault","args":{"data":""},"text":"data"})"s + "\n" + text);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->args.at("data").get<std::string>(), text);
}

TEST(BridgeMessageTest, AnswersCarryTheIdAndAStringResultAsItIs) {
  const json id = 42;
  EXPECT_EQ(write_answer(id, CommandAnswer{true, json::array({"k", "s"}), ""}),
            R"({"id":42,"ok":true,"value":["k","s"]})");
  EXPECT_EQ(write_answer(id, CommandAnswer{true, nullptr, ""}),
            R"({"id":42,"ok":true,"value":null})");
  EXPECT_EQ(write_answer(id, CommandAnswer{false, nullptr, "密码 \"x\""}),
            R"({"error":"\u5bc6\u7801 \"x\"","id":42,"ok":false})");
  EXPECT_EQ(write_answer(id, CommandAnswer{true, "{\"a\":1}\n中\0"s, ""}),
            "{\"id\":42,\"ok\":true,\"text\":true}\n{\"a\":1}\n中\0"s);
  EXPECT_EQ(write_answer(nullptr, CommandAnswer{false, nullptr, "invalid command message"}),
            R"({"error":"invalid command message","id":null,"ok":false})");
}

// What a page is answered with when its large answer cannot reach it whole: the id read from the
// answer's start, as every answer that succeeded begins.
TEST(BridgeMessageTest, TheIdOfAnAnswerThatSucceededIsReadFromItsStart) {
  struct Case {
    const char* label;
    std::string answer;
    std::string_view id;
  };
  const Case cases[] = {
      {"a text", write_answer(json(42), CommandAnswer{true, std::string(300, 'x'), ""}), "42"},
      {"a value", write_answer(json(7), CommandAnswer{true, json::array({1}), ""}), "7"},
      {"a fraction", write_answer(json(1.5), CommandAnswer{true, nullptr, ""}), "1.5"},
      {"an id that overflowed", R"({"id":1e400,"ok":true,"value":null})", "1e400"},
      {"a null id", write_answer(nullptr, CommandAnswer{true, nullptr, ""}), ""},
      {"an error", write_answer(json(3), CommandAnswer{false, nullptr, "x"}), ""},
      {"a string id", R"({"id":"3","ok":true})", ""},
      {"a script", R"({"id":1+alert(1),"ok":true})", ""},
      {"no end in sight", R"({"id":)" + std::string(100, '1'), ""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(web::answer_id_text(c.answer), c.id) << c.label;
}

}  // namespace
}  // namespace lockwren
