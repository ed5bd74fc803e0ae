#include "web/bridge_endpoint.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web/app_page.h"
#include "web/bridge_relay.h"

namespace lockwren::web {
namespace {

using nlohmann::json;

// The answer that the endpoint gives before `answer` returns.
std::string answered_now(BridgeEndpoint& endpoint, const BridgeRequest& request) {
  std::optional<std::string> answer;
  endpoint.answer(request, [&answer](std::optional<std::string> text) {
    EXPECT_TRUE(text.has_value()) << "an answer given at once is never dropped";
    answer = std::move(text);
  });
  EXPECT_TRUE(answer.has_value()) << "answered at once";
  return answer.value_or("");
}

class BridgeEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override { relay = endpoint.open_route(); }

  std::string answer(std::string_view page, std::string_view message) {
    return answered_now(endpoint, {page, endpoint.route(), "lockwren://app/vault", message});
  }

  std::vector<std::string> calls;
  unsigned char next_random = 0;
  BridgeEndpoint endpoint{
      [this](std::string_view name, const json& args) {
        calls.push_back(std::string(name) + " " + args.dump());
        return CommandAnswer{true, json::array({1, 2}), ""};
      },
      [this](void* out, std::size_t size) { std::memset(out, next_random++, size); }};
  std::string relay;
};

constexpr std::string_view kVaultExists = R"({"id":4,"name":"vault_exists","args":{}})";
constexpr std::string_view kRefusedPage =
    R"({"error":"command refused: not the application's page","id":4,"ok":false})";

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
      {"http://127.0.0.1/", std::string(kVaultExists), std::string(kRefusedPage)},
      {"lockwren://apple/", std::string(kVaultExists), std::string(kRefusedPage)},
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

TEST_F(BridgeEndpointTest, HandsEachPageANewAddressThatOnlyItsRelayHolds) {
  const std::string first = endpoint.route();
  EXPECT_EQ(first, "lockwren://app/bridge/" + std::string(32, '0'));
  EXPECT_NE(relay.find("'" + first + "'"), std::string::npos) << "the relay holds its address";
  EXPECT_EQ(relay.find(kBridgeUrlSlot), std::string::npos);
  EXPECT_NE(kBridgeRelayScript.find(kBridgeUrlSlot), std::string::npos);

  relay = endpoint.open_route();
  std::string ones;
  for (int i = 0; i < 16; ++i) ones += "01";
  EXPECT_EQ(endpoint.route(), "lockwren://app/bridge/" + ones);
  EXPECT_EQ(relay.find(first), std::string::npos);
  EXPECT_EQ(answered_now(endpoint, {"lockwren://app/", first, kStartUrl, kVaultExists}),
            kRefusedPage)
      << "the last page's address";
  EXPECT_EQ(answer("lockwren://app/", kVaultExists), R"({"id":4,"ok":true,"value":[1,2]})");
}

TEST_F(BridgeEndpointTest, RefusesCallsByAnyOtherWayAndOnceTheRouteIsClosed) {
  const std::string route = endpoint.route();
  struct Case {
    std::string request_url;
    std::string_view referrer;
  };
  const Case cases[] = {
      {"lockwren://app/bridge/" + std::string(32, 'f'), kStartUrl},  // a guessed address
      {"lockwren://app/bridge/", kStartUrl},
      {"lockwren://app/", kStartUrl},
      {route + "0", kStartUrl},
      {route + "?x", kStartUrl},
      {route, ""},  // no document named
      {route, "about:srcdoc"},
      {route, "data:text/html,x"},
      {route, "http://127.0.0.1/"},
      {route, "lockwren://apple/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answered_now(endpoint, {"lockwren://app/", c.request_url, c.referrer, kVaultExists}),
              kRefusedPage)
        << c.request_url << " from " << c.referrer;
  }
  endpoint.close_route();
  EXPECT_EQ(answered_now(endpoint, {"lockwren://app/", route, kStartUrl, kVaultExists}),
            kRefusedPage);
  EXPECT_EQ(answered_now(endpoint, {"lockwren://app/", "", kStartUrl, kVaultExists}), kRefusedPage)
      << "no address at all";
  EXPECT_TRUE(calls.empty());
}

// Calls and answers that carry a large text, as the vault's file and its ciphertexts are.
class TextAnswerEndpointTest : public ::testing::Test {
 protected:
  static std::string large(char fill) { return std::string(70000, fill) + "END"; }

  BridgeEndpoint endpoint{[this](std::string_view name, const json& args) {
                            calls.push_back(std::string(name) + " " + args.dump());
                            if (name == "load_vault") return CommandAnswer{true, file, ""};
                            return CommandAnswer{true, clear, ""};
                          },
                          [](void* out, std::size_t size) { std::memset(out, 7, size); }};

  void SetUp() override { endpoint.open_route(); }

  std::string send(std::string_view message) {
    return answered_now(endpoint, {"lockwren://app/vault", endpoint.route(), kStartUrl, message});
  }
  static json header(const std::string& answer) {
    return json::parse(answer.substr(0, answer.find('\n')));
  }
  static std::string text(const std::string& answer) {
    return answer.substr(answer.find('\n') + 1);
  }

  std::string file = large('f');
  std::string clear = large('p');
  std::vector<std::string> calls;
};

TEST_F(TextAnswerEndpointTest, EveryTextCrossesWholeEachTimeAndTheAnswerSaysNoMore) {
  for (const int id : {1, 2}) {
    const std::string loaded =
        send(R"({"id":)" + std::to_string(id) + R"(,"name":"load_vault","args":{}})");
    EXPECT_EQ(header(loaded), json({{"id", id}, {"ok", true}, {"text", true}}));
    EXPECT_TRUE(text(loaded) == file) << "the same answer again crosses whole";
  }
  // A call's text arrives as it was sent, whatever else its header holds.
  send(R"({"id":3,"name":"save_vault","args":{"data":""},"text":"data","splice":[1,0,70003,3]})"
       "\nab\"cd");
  EXPECT_EQ(calls.back(), R"(save_vault {"data":"ab\"cd"})");
}

TEST_F(TextAnswerEndpointTest, SendsALargeAnswerInPartsThatOnlyThisPageFetches) {
  clear = std::string(kPartsFromSize, 'p');
  const std::string first = send(R"({"id":1,"name":"decrypt_data","args":{}})");
  const std::size_t line_end = first.find('\n');
  const std::string line = first.substr(0, line_end);
  const std::string count_line = "P1," + std::to_string(kPartCount) + ",";
  ASSERT_TRUE(line.starts_with(count_line)) << line;
  std::string whole = first.substr(line_end + 1);
  for (std::size_t index = 1; index < kPartCount; ++index) {
    whole += send("{\"part\":[1," + std::to_string(index) + "]}");
  }
  EXPECT_EQ(std::to_string(whole.size()), line.substr(count_line.size()));
  EXPECT_EQ(header(whole), json::parse(R"({"id":1,"ok":true,"text":true})"));
  EXPECT_TRUE(text(whole) == clear) << "the parts make the answer";
  EXPECT_EQ(calls.size(), 1U) << "a part request runs no command";

  send(R"({"id":2,"name":"decrypt_data","args":{}})");
  endpoint.open_route();
  EXPECT_EQ(json::parse(send(R"({"part":[2,1]})")),
            json::parse(R"({"id":null,"ok":false,"error":"invalid command message"})"))
      << "a new page never gets a part of the answer to the page before";
}

TEST_F(TextAnswerEndpointTest, GivesALargeAnswerWholeToAPageThatTakesItSo) {
  clear = std::string(kPartsFromSize, 'p');
  const std::string whole = answered_now(
      endpoint, {"lockwren://app/vault", endpoint.route(), kStartUrl,
                 R"({"id":1,"name":"decrypt_data","args":{}})", /*takes_whole_answers=*/true});
  EXPECT_EQ(header(whole), json::parse(R"({"id":1,"ok":true,"text":true})"));
  EXPECT_TRUE(text(whole) == clear) << "the answer itself, not its first part";
  EXPECT_EQ(json::parse(send(R"({"part":[1,1]})")),
            json::parse(R"({"id":null,"ok":false,"error":"invalid command message"})"))
      << "no part is held for it";
}

// Commands that run apart: their work and their answer's delivery wait here until a test lets
// them go, in any order, as threads would.
class ApartEndpointTest : public ::testing::Test {
 protected:
  struct Parked {
    std::function<void()> work;
    std::function<void()> then;
  };

  void SetUp() override { endpoint.open_route(); }

  void send(std::string_view message) {
    endpoint.answer({"lockwren://app/vault", endpoint.route(), kStartUrl, message},
                    [this](std::optional<std::string> answer) {
                      answers.push_back(answer.value_or("(dropped)"));
                    });
  }
  void finish(std::size_t index) {
    parked.at(index).work();
    parked.at(index).then();
  }

  std::vector<std::string> calls;
  std::vector<std::string> answers;
  std::vector<Parked> parked;
  BridgeEndpoint endpoint{
      [this](std::string_view name, const json& args) {
        calls.push_back(std::string(name) + " " + args.dump());
        return CommandAnswer{true, json(std::string(name) + " " + args.dump()), ""};
      },
      [](void* out, std::size_t size) { std::memset(out, 3, size); },
      [](std::string_view name) { return name == "read_kdbx"; },
      [this](std::function<void()> work, std::function<void()> then) {
        parked.push_back({std::move(work), std::move(then)});
      }};
};

TEST_F(ApartEndpointTest, AnswersEachCallThatRunsApartUnderItsIdOnceItEnds) {
  send(R"({"id":1,"name":"read_kdbx","args":{"password":"one"}})");
  send(R"({"id":2,"name":"read_kdbx","args":{"password":"two"}})");
  EXPECT_TRUE(calls.empty()) << "nothing runs on the main thread";
  EXPECT_TRUE(answers.empty());

  send(R"({"id":3,"name":"vault_exists","args":{}})");
  EXPECT_EQ(answers,
            std::vector<std::string>{"{\"id\":3,\"ok\":true,\"text\":true}\nvault_exists {}"})
      << "another call is answered while they run";

  finish(1);
  finish(0);
  EXPECT_EQ(answers, (std::vector<std::string>{
                         "{\"id\":3,\"ok\":true,\"text\":true}\nvault_exists {}",
                         "{\"id\":2,\"ok\":true,\"text\":true}\nread_kdbx {\"password\":\"two\"}",
                         "{\"id\":1,\"ok\":true,\"text\":true}\nread_kdbx {\"password\":\"one\"}"}))
      << "in the order they end, each under its own id";
}

TEST_F(ApartEndpointTest, DropsTheAnswerOfACallWhosePageIsGone) {
  const std::pair<const char*, std::function<void()>> page_changes[] = {
      {"a lock closes the route", [this] { endpoint.close_route(); }},
      {"a new view opens another", [this] { endpoint.open_route(); }},
      {"a lock, then the new view",
       [this] {
         endpoint.close_route();
         endpoint.open_route();
       }},
  };
  for (const auto& [change, make_change] : page_changes) {
    endpoint.open_route();
    parked.clear();
    answers.clear();
    send(R"({"id":7,"name":"read_kdbx","args":{"password":"secret"}})");
    make_change();
    finish(0);
    EXPECT_EQ(answers, std::vector<std::string>{"(dropped)"}) << change;
  }
  parked.clear();
  send(R"({"id":8,"name":"read_kdbx","args":{}})");
  finish(0);
  EXPECT_EQ(answers.back(), "{\"id\":8,\"ok\":true,\"text\":true}\nread_kdbx {}")
      << "the new page's own calls are answered";
}

// A command that answers later: nothing runs apart and nothing waits; the answer goes out when
// the command hands it over, under the call's id, or is dropped once its page is gone.
class LaterEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override { endpoint.open_route(); }

  void send(std::string_view message) {
    endpoint.answer({"lockwren://app/vault", endpoint.route(), kStartUrl, message},
                    [this](std::optional<std::string> answer) {
                      answers.push_back(answer.value_or("(dropped)"));
                    });
  }

  std::vector<std::string> answers;
  std::vector<std::function<void(CommandAnswer)>> waiting;
  BridgeEndpoint endpoint{
      [](std::string_view name, const json&) {
        return CommandAnswer{true, json(std::string(name)), ""};
      },
      [](void* out, std::size_t size) { std::memset(out, 5, size); },
      {},
      {},
      [](std::string_view name) { return name == "next_browser_request"; },
      [this](std::string_view, const json& args, std::function<void(CommandAnswer)> done) {
        EXPECT_EQ(args, json::object());
        waiting.push_back(std::move(done));
      }};
};

TEST_F(LaterEndpointTest, AnswersWhenTheCommandHandsItsAnswerOverAndOtherCallsGoOnMeanwhile) {
  send(R"({"id":1,"name":"next_browser_request","args":{}})");
  send(R"({"id":2,"name":"vault_exists","args":{}})");
  EXPECT_EQ(answers,
            std::vector<std::string>{"{\"id\":2,\"ok\":true,\"text\":true}\nvault_exists"});
  ASSERT_EQ(waiting.size(), 1U);
  waiting[0](CommandAnswer{true, json{{"id", 7}, {"action", "find"}}, ""});
  EXPECT_EQ(answers.back(), R"({"id":1,"ok":true,"value":{"action":"find","id":7}})");

  send(R"({"id":3,"name":"next_browser_request","args":{}})");
  endpoint.close_route();
  waiting[1](CommandAnswer{true, nullptr, ""});
  EXPECT_EQ(answers.back(), "(dropped)") << "the page that asked is gone";
}

}  // namespace
}  // namespace lockwren::web
