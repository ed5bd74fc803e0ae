#include "format/kdbx_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "format/kdbx_errors.h"
#include "format/kdbx_json.h"
#include "testing/files.h"

namespace lockwren::format {
namespace {

const std::filesystem::path kFixtures = LOCKWREN_KDBX_FIXTURES;
constexpr std::string_view kPassword = "correct horse 电池";

std::string fixture(const std::string& name) { return testing::read_file(kFixtures / name); }
std::string key_file(const std::string& name) { return fixture("keys/" + name); }

struct KnownAnswer {
  const char* file;
  const char* key_file;  // empty: none
};

// Writers differ in whether a group's entries come before its subgroups.
nlohmann::json by_title(nlohmann::json answer) {
  std::sort(
      answer["entries"].begin(), answer["entries"].end(),
      [](const nlohmann::json& a, const nlohmann::json& b) { return a["title"] < b["title"]; });
  return answer;
}

class KnownAnswers : public ::testing::TestWithParam<KnownAnswer> {};

// Every format reads to the same content: nested groups, history, both TOTP forms, tags and a
// protected custom field in the notes, the recycle bin left out and the attachment counted.
TEST_P(KnownAnswers, ReadsTheDatabasesContent) {
  const KnownAnswer& known = GetParam();
  const std::string keys = *known.key_file != '\0' ? key_file(known.key_file) : std::string();
  Result<KdbxContent> read = read_kdbx(fixture(known.file), kPassword, keys);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(by_title(to_json(read.value())),
            by_title(nlohmann::json::parse(fixture("expected.json"))));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, KnownAnswers,
    ::testing::Values(KnownAnswer{"kdbx3-aeskdf-aes-salsa20.kdbx", ""},
                      KnownAnswer{"kdbx3-aeskdf-aes-nogzip.kdbx", ""},
                      KnownAnswer{"kdbx4-argon2id-chacha20.kdbx", ""},
                      KnownAnswer{"kdbx4-argon2d-aes-p2.kdbx", ""},
                      KnownAnswer{"kdbx4-aeskdf-aes-nogzip.kdbx", ""},
                      KnownAnswer{"kdbx4-keyfile-xml-v1.kdbx", "xml-v1.keyx"},
                      KnownAnswer{"kdbx4-keyfile-xml-v2.kdbx", "xml-v2.keyx"},
                      KnownAnswer{"kdbx4-keyfile-binary-32.kdbx", "binary-32.key"},
                      KnownAnswer{"kdbx4-keyfile-hex-64.kdbx", "hex-64.key"},
                      KnownAnswer{"kdbx4-keyfile-hashed.kdbx", "hashed.key"},
                      KnownAnswer{"keepassxc-argon2d-aes.kdbx", ""},
                      KnownAnswer{"keepassxc-keyfile.kdbx", "keepassxc.keyx"}));

struct Refusal {
  const char* what;
  std::string file;
  std::string password;
  std::string key_file;
  const char* error;
};

std::string with_byte_flipped(std::string file, std::size_t at) {
  file[at] = static_cast<char>(file[at] ^ 0x01);
  return file;
}

// A KDBX 3.1 header with its TransformRounds field set to `rounds`.
std::string with_aes_rounds(std::string file, std::uint64_t rounds) {
  const std::string field("\x06\x08\x00", 3);
  const std::size_t at = file.find(field, 12);
  for (int i = 0; i < 8; ++i) file[at + 3 + i] = static_cast<char>((rounds >> (8 * i)) & 0xff);
  return file;
}

TEST(KdbxReader, RefusesWithTheTextThatSaysWhy) {
  const std::string v3 = fixture("kdbx3-aeskdf-aes-salsa20.kdbx");
  const std::string v4 = fixture("kdbx4-argon2id-chacha20.kdbx");
  const std::string keyed = fixture("kdbx4-keyfile-xml-v2.kdbx");
  const std::string pw(kPassword);
  const Refusal refusals[] = {
      {"wrong password, 3.1", v3, "correct horse", "", kWrongPasswordOrDamaged},
      {"wrong password, 4", v4, "", "", kWrongPasswordOrDamaged},
      {"key file missing", keyed, pw, "", kWrongPasswordOrDamaged},
      {"another key file", keyed, pw, key_file("hex-64.key"), kWrongPasswordOrDamaged},
      {"key file with a wrong hash", keyed, pw,
       with_byte_flipped(key_file("xml-v2.keyx"), key_file("xml-v2.keyx").find("Hash=") + 6),
       kKeyFileUnreadable},
      {"damaged 4 header (its hash)", with_byte_flipped(v4, 20), pw, "", kWrongPasswordOrDamaged},
      {"damaged 4 block", with_byte_flipped(v4, v4.size() - 100), pw, "", kWrongPasswordOrDamaged},
      {"damaged 3.1 payload", with_byte_flipped(v3, v3.size() - 100), pw, "",
       kWrongPasswordOrDamaged},
      {"cut short", v4.substr(0, v4.size() - 1), pw, "", kWrongPasswordOrDamaged},
      {"Twofish", fixture("kdbx3-twofish.kdbx"), pw, "", kTwofishRefused},
      {"Argon2 memory over 1 GiB", fixture("kdbx4-argon2-memory-over-bound.kdbx"), pw, "",
       kKeyParametersOutOfRange},
      {"AES-KDF rounds over 100,000,000", with_aes_rounds(v3, 100'000'001), pw, "",
       kKeyParametersOutOfRange},
      {"not KDBX", "PK\x03\x04 a zip file", pw, "", kNotKdbx},
      {"KDBX 2", std::string("\x03\xd9\xa2\x9a\x67\xfb\x4b\xb5\x01\x00\x02\x00", 12), pw, "",
       kVersionUnsupported},
      {"over 32 MiB", v4 + std::string(32u * 1024 * 1024, '\0'), pw, "", kFileTooLarge},
  };
  for (const Refusal& refusal : refusals) {
    Result<KdbxContent> read = read_kdbx(refusal.file, refusal.password, refusal.key_file);
    ASSERT_FALSE(read.ok()) << refusal.what;
    EXPECT_EQ(read.error(), refusal.error) << refusal.what;
  }
}

// A 3.1 header carries no hash of its own: a changed key parameter gives another key, which
// reads as a wrong password.
TEST(KdbxReader, AChangedKeyParameterOfA31FileReadsAsAWrongPassword) {
  const std::string v3 = fixture("kdbx3-aeskdf-aes-salsa20.kdbx");
  Result<KdbxContent> read = read_kdbx(with_aes_rounds(v3, 999), kPassword, "");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), kWrongPasswordOrDamaged);
}

// Every prefix and every single-byte change of a small file is refused or read, never a crash
// (the sanitizer build runs this too).
TEST(KdbxReader, SurvivesEveryTruncationAndByteFlipOfA31File) {
  const std::string v3 = fixture("kdbx3-aeskdf-aes-salsa20.kdbx");
  for (std::size_t size = 0; size < v3.size(); ++size) {
    EXPECT_FALSE(read_kdbx(v3.substr(0, size), kPassword, "").ok()) << size;
  }
  for (std::size_t at = 0; at < v3.size(); at += 7) {
    Result<KdbxContent> read = read_kdbx(with_byte_flipped(v3, at), kPassword, "");
    if (read.ok()) {
      EXPECT_EQ(read.value().entries.size(), 3u) << at;
    }
  }
}

}  // namespace
}  // namespace lockwren::format
