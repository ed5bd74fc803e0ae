#include "agent/ssh_key.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "agent/agent_test_support.h"
#include "agent/ssh_wire.h"
#include "crypto/base64.h"
#include "testing/test_env.h"

namespace lockwren::agent {
namespace {

using testing::agent_key;
using testing::run_tool;

struct KnownKey {
  std::string file;  // made by ssh-keygen, with FILE.pub and FILE.fingerprint beside it
  std::string public_file;
  std::string label;
  int bits;
};

class KnownKeys : public ::testing::TestWithParam<KnownKey> {};

// The fingerprint, the authorized_keys line and the bit count are those ssh-keygen gives for the
// same key, from OpenSSH's own format and from PEM alike.
TEST_P(KnownKeys, PublicFormsMatchSshKeygen) {
  const KnownKey& known = GetParam();
  const Result<SshKey> key = read_private_key(agent_key(known.file));
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key.value().type_label(), known.label);
  EXPECT_EQ(key.value().bits(), known.bits);

  const std::string listed = agent_key(known.public_file + ".fingerprint");
  EXPECT_EQ(std::to_string(known.bits) + " " + fingerprint(key.value().public_blob()) +
                " fixture (" + known.label + ")\n",
            listed);
  EXPECT_EQ(authorized_keys_line(key.value(), "fixture") + "\n",
            agent_key(known.public_file + ".pub"));
}

// What the program stores is a plain OpenSSH key that ssh-keygen reads back to the same key.
TEST_P(KnownKeys, StoredTextIsAnOpenSshKeyOfTheSameKey) {
  const KnownKey& known = GetParam();
  const Result<SshKey> key = read_private_key(agent_key(known.file));
  ASSERT_TRUE(key.ok()) << key.error();
  const std::string text = openssh_private_text(key.value(), "web-01");
  ASSERT_TRUE(text.starts_with("-----BEGIN OPENSSH PRIVATE KEY-----\n"));

  const Result<SshKey> again = read_private_key(text);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value().public_blob(), key.value().public_blob());

  const testing::TempHome dir;
  const auto path = dir.path() / "id";
  testing::write_file(path, text);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  const testing::ToolRun derived = run_tool("ssh-keygen -y -f " + path.native());
  EXPECT_EQ(derived.status, 0) << derived.output;
  EXPECT_EQ(derived.output, authorized_keys_line(key.value(), "web-01") + "\n");
}

// Each signature verifies with ssh-keygen: it is wrapped in OpenSSH's signature file format,
// whose signed bytes the agent signs as it would any other.
TEST_P(KnownKeys, SignaturesVerifyWithSshKeygen) {
  const KnownKey& known = GetParam();
  const Result<SshKey> key = read_private_key(agent_key(known.file));
  ASSERT_TRUE(key.ok()) << key.error();
  const std::string message = "the message\n";
  std::string digest(64, '\0');
  {
    const testing::TempHome dir;
    testing::write_file(dir.path() / "m", message);
    const testing::ToolRun sum = run_tool("sha512sum " + (dir.path() / "m").native());
    ASSERT_EQ(sum.status, 0);
    for (std::size_t i = 0; i < 64; ++i) {
      digest[i] = static_cast<char>(std::stoi(sum.output.substr(2 * i, 2), nullptr, 16));
    }
  }
  std::string signed_data = "SSHSIG";
  put_string(signed_data, "test");
  put_string(signed_data, "");
  put_string(signed_data, "sha512");
  put_string(signed_data, digest);
  const Result<std::string> signature = key.value().sign(signed_data, kRsaSha2_512);
  ASSERT_TRUE(signature.ok()) << signature.error();

  std::string sshsig = "SSHSIG";
  put_uint32(sshsig, 1);
  put_string(sshsig, key.value().public_blob());
  put_string(sshsig, "test");
  put_string(sshsig, "");
  put_string(sshsig, "sha512");
  put_string(sshsig, signature.value());
  std::string armoured = "-----BEGIN SSH SIGNATURE-----\n";
  const std::string encoded = crypto::base64::encode_padded(sshsig);
  for (std::size_t at = 0; at < encoded.size(); at += 70) armoured += encoded.substr(at, 70) + "\n";
  armoured += "-----END SSH SIGNATURE-----\n";

  const testing::TempHome dir;
  testing::write_file(dir.path() / "m", message);
  testing::write_file(dir.path() / "m.sig", armoured);
  const std::string check = "ssh-keygen -Y check-novalidate -n test -s " +
                            (dir.path() / "m.sig").native() + " < " + (dir.path() / "m").native();
  const testing::ToolRun good = run_tool(check);
  EXPECT_EQ(good.status, 0) << good.output;
  testing::write_file(dir.path() / "m", "another message\n");
  EXPECT_NE(run_tool(check).status, 0);
}

INSTANTIATE_TEST_SUITE_P(SshKeygenFixtures, KnownKeys,
                         ::testing::Values(KnownKey{"ed25519", "ed25519", "ED25519", 256},
                                           KnownKey{"ecdsa256", "ecdsa256", "ECDSA", 256},
                                           KnownKey{"ecdsa384", "ecdsa384", "ECDSA", 384},
                                           KnownKey{"rsa2048", "rsa2048", "RSA", 2048},
                                           KnownKey{"rsa2048.pem", "rsa2048", "RSA", 2048},
                                           KnownKey{"ecdsa256.pem", "ecdsa256", "ECDSA", 256}),
                         [](const ::testing::TestParamInfo<KnownKey>& param_info) {
                           std::string name = param_info.param.file;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

std::string signature_type(const std::string& blob) {
  WireReader in(blob);
  return std::string(in.string());
}

TEST(RsaSignatures, FlagsChooseTheHashAndSha1IsRefused) {
  const Result<SshKey> key = read_private_key(agent_key("rsa2048"));
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(signature_type(key.value().sign("data", kRsaSha2_256).value()), "rsa-sha2-256");
  EXPECT_EQ(signature_type(key.value().sign("data", kRsaSha2_512).value()), "rsa-sha2-512");
  EXPECT_EQ(signature_type(key.value().sign("data", kRsaSha2_256 | kRsaSha2_512).value()),
            "rsa-sha2-512");
  EXPECT_FALSE(key.value().sign("data", 0).ok());
  EXPECT_FALSE(key.value().sign("data", 1).ok());
}

// The fixture key `name` with its last `cut` bytes taken off, armoured again.
std::string mangled_openssh(const std::string& name, std::size_t cut) {
  const std::string text = agent_key(name);
  std::string body;
  std::string b64;
  const std::size_t begin = text.find('\n') + 1;
  const std::size_t end = text.find("-----END");
  for (const char c : text.substr(begin, end - begin)) {
    if (c != '\n') b64.push_back(c);
  }
  EXPECT_TRUE(crypto::base64::decode_padded(b64, body).ok());
  body.resize(body.size() - cut);
  return "-----BEGIN OPENSSH PRIVATE KEY-----\n" + crypto::base64::encode_padded(body) +
         "\n-----END OPENSSH PRIVATE KEY-----\n";
}

TEST(ReadPrivateKey, RefusesWhatTheAgentCannotServe) {
  const struct {
    std::string what;
    std::string text;
    std::string_view error;
  } cases[] = {
      {"RSA under 2,048 bits", agent_key("rsa1024"), kUnrecognisedKey},
      {"ECDSA P-521", agent_key("ecdsa521"), kUnrecognisedKey},
      {"a public key", agent_key("ed25519.pub"), kUnrecognisedKey},
      {"no key at all", "hello", kUnrecognisedKey},
      {"an empty text", "", kUnrecognisedKey},
      {"a truncated key body", mangled_openssh("ed25519", 20), kUnrecognisedKey},
      {"a body missing its padding", mangled_openssh("rsa2048", 1), kUnrecognisedKey},
      {"OpenSSH's own encryption without its passphrase", agent_key("ed25519_encrypted"),
       kNeedsPassphrase},
      {"encrypted PEM without its passphrase", agent_key("rsa2048_encrypted.pem"),
       kNeedsPassphrase},
  };
  for (const auto& c : cases) {
    const Result<SshKey> key = read_private_key(c.text);
    ASSERT_FALSE(key.ok()) << c.what;
    EXPECT_EQ(key.error(), c.error) << c.what;
  }
}

TEST(ReadPrivateKey, EncryptedKeysOpenWithTheirPassphraseOnly) {
  const struct {
    std::string encrypted;
    std::string plain;
  } cases[] = {{"rsa2048_encrypted.pem", "rsa2048"},
               {"ed25519_encrypted", "ed25519_encrypted.pub"}};
  for (const auto& c : cases) {
    const std::string text = agent_key(c.encrypted);
    const Result<SshKey> wrong = read_private_key(text, std::string("wrong"));
    ASSERT_FALSE(wrong.ok()) << c.encrypted;
    EXPECT_EQ(wrong.error(), kWrongPassphrase) << c.encrypted;
    const Result<SshKey> right = read_private_key(text, std::string("secret"));
    ASSERT_TRUE(right.ok()) << c.encrypted << ": " << right.error();
    const std::string expected =
        c.plain.ends_with(".pub")
            ? agent_key(c.plain)
            : authorized_keys_line(read_private_key(agent_key(c.plain)).value(), "fixture") + "\n";
    EXPECT_EQ(authorized_keys_line(right.value(), "fixture") + "\n", expected) << c.encrypted;
  }
}

TEST(GenerateKey, MakesAnEd25519KeyThatSshKeygenReads) {
  const SshKey key = generate_ed25519_key();
  EXPECT_EQ(key.type_name(), "ssh-ed25519");
  EXPECT_NE(key.public_blob(), generate_ed25519_key().public_blob());
  const testing::TempHome dir;
  testing::write_file(dir.path() / "id", openssh_private_text(key, "db"));
  std::filesystem::permissions(dir.path() / "id", std::filesystem::perms::owner_read);
  const testing::ToolRun derived = run_tool("ssh-keygen -y -f " + (dir.path() / "id").native());
  EXPECT_EQ(derived.output, authorized_keys_line(key, "db") + "\n");
}

}  // namespace
}  // namespace lockwren::agent
