#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "agent/agent_test_support.h"
#include "agent/key_ring.h"
#include "agent/ssh_key.h"
#include "main/command_table.h"

namespace lockwren {
namespace {

using nlohmann::json;
using testing::agent_key;

CommandAnswer call(const std::string& name, const json& args) { return dispatch(name, args); }

TEST(SshKeyCommands, ReadingAKeyAnswersWhatTheRecordKeepsAndShows) {
  const CommandAnswer answer = call("read_ssh_key", {{"sshKey", agent_key("rsa2048_encrypted.pem")},
                                                     {"name", "db-01"},
                                                     {"passphrase", "secret"}});
  ASSERT_TRUE(answer.ok) << answer.error;
  const std::string listed = agent_key("rsa2048.fingerprint");
  EXPECT_EQ(answer.value["type"], "RSA 2048");
  EXPECT_EQ("2048 " + answer.value["fingerprint"].get<std::string>() + " fixture (RSA)\n", listed);
  const std::string pub = agent_key("rsa2048.pub");
  EXPECT_EQ(answer.value["publicKey"], pub.substr(0, pub.find(" fixture")) + " db-01");
  const std::string kept = answer.value["sshKey"];
  EXPECT_TRUE(kept.starts_with("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
  const CommandAnswer again = call("read_ssh_key", {{"sshKey", kept}, {"name", "db-01"}});
  EXPECT_EQ(again.value["fingerprint"], answer.value["fingerprint"]);
  EXPECT_EQ(again.value["publicKey"], answer.value["publicKey"]);
}

TEST(SshKeyCommands, RefusalsKeepTheirTexts) {
  const struct {
    json args;
    std::string error;
  } cases[] = {
      {{{"sshKey", "not a key"}, {"name", "x"}}, std::string(agent::kUnrecognisedKey)},
      {{{"sshKey", agent_key("rsa2048_encrypted.pem")}, {"name", "x"}},
       std::string(agent::kNeedsPassphrase)},
      {{{"sshKey", agent_key("rsa2048_encrypted.pem")}, {"name", "x"}, {"passphrase", "nope"}},
       std::string(agent::kWrongPassphrase)},
      {{{"name", "x"}},
       "invalid args `sshKey` for command `read_ssh_key`: missing required key sshKey"},
  };
  for (const auto& c : cases) {
    const CommandAnswer answer = call("read_ssh_key", c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, c.error);
  }
}

TEST(SshKeyCommands, TheAgentServesTheHandedKeysUntilTheLock) {
  const CommandAnswer made = call("generate_ssh_key", {{"name", "web-01"}});
  ASSERT_TRUE(made.ok) << made.error;
  EXPECT_TRUE(made.value["type"] == "ED25519 256");
  const json keys = json::array({
      {{"sshKey", made.value["sshKey"]}, {"name", "web-01"}, {"confirm", false}},
      {{"sshKey", agent_key("ecdsa256")}, {"name", "db-01"}, {"confirm", true}},
      {{"sshKey", "unreadable"}, {"name", "broken"}, {"confirm", false}},
  });
  const CommandAnswer set = call("set_ssh_keys", {{"keys", keys}});
  ASSERT_TRUE(set.ok) << set.error;
  EXPECT_EQ(set.value, 2);
  const auto identities = agent::process_key_ring().identities();
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_EQ(identities[0].comment, "web-01");
  EXPECT_EQ(agent::fingerprint(identities[0].public_blob), made.value["fingerprint"]);
  EXPECT_EQ(identities[1].comment, "db-01");
  EXPECT_TRUE(agent::process_key_ring().plan(identities[1].public_blob)->confirm);

  EXPECT_FALSE(call("set_ssh_keys", {{"keys", json::array({5})}}).ok);
  EXPECT_EQ(agent::process_key_ring().identities().size(), 2u);  // a refused call changes nothing

  ASSERT_TRUE(call("lock_vault", json::object()).ok);
  EXPECT_TRUE(agent::process_key_ring().identities().empty());
}

}  // namespace
}  // namespace lockwren
