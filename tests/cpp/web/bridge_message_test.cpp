#include "web/bridge_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace lockwren
