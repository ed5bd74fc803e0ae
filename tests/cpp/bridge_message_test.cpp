#include "main/bridge_message.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lockwren {
namespace {

using nlohmann::json;
using namespace std::string_literals;

struct CallCase {
  std::string label;
  std::string message;
  // The call as read, as JSON {"id":...,"name":...,"args":...}; empty when it must be refused.
  std::string expected;
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.label; }

class ReadCallTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(ReadCallTest, ReadsTheCallOrRefusesIt) {
  const CallCase& c = GetParam();
  const std::optional<BridgeCall> call = read_call(c.message);
  if (c.expected.empty()) {
    EXPECT_FALSE(call.has_value());
    return;
  }
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ((json{{"id", call->id}, {"name", call->name}, {"args", call->args}}),
            json::parse(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ReadCallTest,
    ::testing::Values(
        CallCase{"plain", R"({"id":1,"name":"derive_key","args":{"password":"p","salt":null}})",
                 R"({"id":1,"name":"derive_key","args":{"password":"p","salt":null}})"},
        CallCase{"over_several_lines", "{\"id\":2,\n\"name\":\"vault_exists\",\n\"args\":{}}",
                 R"({"id":2,"name":"vault_exists","args":{}})"},
        CallCase{
            "raw_text",
            "{\"id\":3,\"name\":\"encrypt_data\",\"args\":{\"data\":\"\",\"key\":\"k\"},"
            "\"text\":\"data\"}\n{\"a\":\"\\\"\"}\n\xe4\xb8\xad",
            "{\"id\":3,\"name\":\"encrypt_data\",\"args\":{\"data\":\"{\\\"a\\\":\\\"\\\\\\\"\\\"}"
            "\\n\xe4\xb8\xad\",\"key\":\"k\"}}"},
        CallCase{"empty_raw_text",
                 "{\"id\":4,\"name\":\"save_vault\",\"args\":{},\"text\":\"data\"}\n",
                 R"({"id":4,"name":"save_vault","args":{"data":""}})"},
        CallCase{"args_not_an_object", R"({"id":5,"name":"vault_exists","args":[1]})",
                 R"({"id":5,"name":"vault_exists","args":[1]})"},
        CallCase{"no_id", R"({"name":"vault_exists","args":{}})",
                 R"({"id":null,"name":"vault_exists","args":{}})"},
        CallCase{"text_not_named", "{\"id\":6,\"name\":\"save_vault\",\"args\":{}}\ntext", ""},
        CallCase{"named_text_missing", R"({"id":7,"name":"save_vault","args":{},"text":"data"})",
                 ""},
        CallCase{"text_name_not_a_string",
                 "{\"id\":8,\"name\":\"save_vault\",\"args\":{},\"text\":1}\ntext", ""},
        CallCase{"text_with_args_not_an_object",
                 "{\"id\":9,\"name\":\"save_vault\",\"args\":null,\"text\":\"data\"}\ntext", ""},
        CallCase{"no_args", R"({"id":10,"name":"vault_exists"})", ""},
        CallCase{"name_not_a_string", R"({"id":11,"name":5,"args":{}})", ""},
        CallCase{"not_an_object", R"(["vault_exists",{}])", ""},
        CallCase{"not_json", "vault_exists", ""}),
    [](const ::testing::TestParamInfo<CallCase>& test) { return test.param.label; });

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
