#include "web/bridge_endpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lockwren::web {
namespace {

using nlohmann::json;

class BridgeEndpointTest : public ::testing::Test {
 protected:
  std::string answer(std::string_view page, std::string_view message) {
    return answer_message(page, message, [this](std::string_view name, const json& args) {
      calls.push_back(std::string(name) + " " + args.dump());
      return CommandAnswer{true, json::array({1, 2}), ""};
    });
  }

  std::vector<std::string> calls;
};

TEST_F(BridgeEndpointTest, RunsTheCallsOfTheAppsPagesUnderTheirId) {
  EXPECT_EQ(answer("lockwren://app/vault", R"({"id":3,"name":"derive_key","args":{"a":"b"}})"),
            R"({"id":3,"ok":true,"value":[1,2]})");
  EXPECT_EQ(calls, std::vector<std::string>{R"(derive_key {"a":"b"})"});
}

TEST_F(BridgeEndpointTest, RefusesOtherPagesAndNonCallsUnderTheIdItCanRead) {
  struct Case {
    const char* page;
    std::string message;
    std::string expected;
  };
  const Case cases[] = {
      {"http://127.0.0.1/", R"({"id":4,"name":"vault_exists","args":{}})",
       R"({"error":"command refused: not the application's page","id":4,"ok":false})"},
      {"lockwren://apple/", R"({"id":5,"name":"vault_exists","args":{}})",
       R"({"error":"command refused: not the application's page","id":5,"ok":false})"},
      {"", "", R"({"error":"command refused: not the application's page","id":null,"ok":false})"},
      {"lockwren://app/", R"({"id":6,"name":"vault_exists","args":{},"text":null})",
       R"({"error":"invalid command message","id":6,"ok":false})"},
      {"lockwren://app/", "{\"id\":7,\"name\":\"save_vault\",\"args\":{},\"text\":1}\nabc",
       R"({"error":"invalid command message","id":7,"ok":false})"},
      {"lockwren://app/", R"({"id":8,"args":{"data":"\ud800"}})",
       R"({"error":"invalid command message","id":null,"ok":false})"},
      {"lockwren://app/", "", R"({"error":"invalid command message","id":null,"ok":false})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(c.page, c.message), c.expected) << c.page << " " << c.message;
  }
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace lockwren::web
