#include "main/vault_opening.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/vault_cipher.h"
#include "main/command_table.h"
#include "storage/vault_envelope.h"
#include "storage/vault_file_store.h"
#include "testing/files.h"
#include "testing/log_capture.h"

namespace lockwren {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using testing::error_line;
using testing::info_line;

const std::string kKey = crypto::base64::encode_padded(std::string(32, '\x5a'));
const std::string kOtherKey = crypto::base64::encode_padded(std::string(32, '\x5b'));
const std::string kDocument = R"({"entries":[{"title":"邮箱","password":"p\"w"}],"servers":[]})";

std::string sealed(const std::string& text) { return crypto::encrypt_data(text, kKey).value(); }

std::string describe(const CommandAnswer& answer) {
  return answer.ok ? "ok " + answer.value.dump() : "error " + answer.error;
}

class VaultOpeningTest : public ::testing::Test {
 protected:
  void write_vault(const std::string& bytes) { testing::write_file(home.vault_file(), bytes); }
  std::string quoted_vault() const { return "\"" + home.vault_file().native() + "\""; }

  testing::TempHome home;
  testing::LogCapture log;
};

struct OpeningCase {
  std::string name;
  // The vault file's bytes; none: no file.
  std::optional<std::string> file;
  std::string key;
  std::string salt;    // what read_vault_salt answers (describe())
  std::string opened;  // what open_vault answers under `key`
};

TEST_F(VaultOpeningTest, TheSaltAndTheDocumentComeFromTheFileAsTheUnlockReadsThem) {
  const std::string sound = sealed(kDocument);
  const std::string flipped = (sound[0] == 'A' ? "B" : "A") + sound.substr(1);
  const OpeningCase cases[] = {
      {"good file", json{{"salt", "c2FsdA"}, {"encryptedData", sound}}.dump(), kKey,
       R"(ok "c2FsdA")", "ok " + json(kDocument).dump()},
      {"wrong key", json{{"salt", "c2FsdA"}, {"encryptedData", sound}}.dump(), kOtherKey,
       R"(ok "c2FsdA")", "ok null"},
      {"key not Base64", json{{"salt", "c2FsdA"}, {"encryptedData", sound}}.dump(), "not a key",
       R"(ok "c2FsdA")", "ok null"},
      {"missing file", std::nullopt, kKey, "error Vault does not exist",
       "error Vault does not exist"},
      {"not UTF-8", std::string("{\"salt\":\"\xff\"}"), kKey,
       "error stream did not contain valid UTF-8", "error stream did not contain valid UTF-8"},
      {"not JSON", "salt=c2FsdA", kKey, std::string("error ") + storage::kEnvelopeNotJson,
       std::string("error ") + storage::kEnvelopeNotJson},
      {"no salt", json{{"encryptedData", sound}}.dump(), kKey, "ok null",
       "ok " + json(kDocument).dump()},
      {"salt not a string", json{{"salt", 5}, {"encryptedData", sound}}.dump(), kKey, "ok null",
       "ok " + json(kDocument).dump()},
      {"escaped members", R"({"salt":"c2\/FsdA","encryptedData":")" + sound + R"("})", kKey,
       R"(ok "c2/FsdA")", "ok " + json(kDocument).dump()},
      {"damaged Base64", json{{"salt", "c2FsdA"}, {"encryptedData", "@@" + sound}}.dump(), kKey,
       R"(ok "c2FsdA")", "ok null"},
      {"nonce changed", json{{"salt", "c2FsdA"}, {"encryptedData", flipped}}.dump(), kKey,
       R"(ok "c2FsdA")", "ok null"},
      {"no encryptedData", json{{"salt", "c2FsdA"}}.dump(), kKey, R"(ok "c2FsdA")", "ok null"},
      {"encryptedData not a string", json{{"salt", "c2FsdA"}, {"encryptedData", {1}}}.dump(), kKey,
       R"(ok "c2FsdA")", "ok null"},
      {"an array", json::array({"c2FsdA", sound}).dump(), kKey, "ok null", "ok null"},
      {"clear text not UTF-8", json{{"salt", "c2FsdA"}, {"encryptedData", sealed("\xc3")}}.dump(),
       kKey, R"(ok "c2FsdA")", "ok null"},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(home.vault_file());
    if (c.file) write_vault(*c.file);
    EXPECT_EQ(describe(handle_call("read_vault_salt", "{}")), c.salt);
    EXPECT_EQ(describe(handle_call("open_vault", json{{"key", c.key}}.dump())), c.opened);
    (void)log.lines();
  }
}

// The page tells a file's failure from a key that does not open it by the answer alone; the log
// tells them apart too, and names nothing of the file's content.
TEST_F(VaultOpeningTest, EachReadingLogsHowFarItGot) {
  const std::string vault = quoted_vault();
  write_vault(json{{"salt", "c2FsdA"}, {"encryptedData", sealed(kDocument)}}.dump());
  (void)log.lines();
  ASSERT_TRUE(open_vault(kKey).ok());
  EXPECT_THAT(log.lines(), ElementsAre(info_line("Reading vault again from: " + vault),
                                       info_line("decrypt_data called"),
                                       info_line("Data decrypted successfully")));

  ASSERT_TRUE(open_vault(kOtherKey).ok());
  EXPECT_THAT(
      log.lines(),
      ElementsAre(info_line("Reading vault again from: " + vault), info_line("decrypt_data called"),
                  error_line("Decryption failed (wrong password?): aead::Error")));

  write_vault(R"({"salt":"c2FsdA"})");
  ASSERT_TRUE(open_vault(kKey).ok());
  EXPECT_THAT(log.lines(), ElementsAre(info_line("Reading vault again from: " + vault),
                                       error_line("The vault envelope has no encryptedData text")));

  write_vault("salt=c2FsdA");
  ASSERT_FALSE(read_vault_salt().ok());
  ASSERT_FALSE(open_vault(kKey).ok());
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("Loading vault from: " + vault),
                          error_line("Failed to read the vault envelope: Vault file is not JSON"),
                          info_line("Reading vault again from: " + vault),
                          error_line("Failed to read the vault envelope: Vault file is not JSON")));

  std::filesystem::remove(home.vault_file());
  std::filesystem::create_directories(home.vault_file());
  ASSERT_FALSE(open_vault(kKey).ok());
  EXPECT_THAT(log.lines(), ElementsAre(info_line("Reading vault again from: " + vault),
                                       error_line("Failed to read vault again: Is a directory "
                                                  "(os error 21)")));
}

// read_vault_salt stands where load_vault stood in the unlock: a file that it cannot read fails
// with the same text and leaves the same lines in the log.
TEST_F(VaultOpeningTest, TheSaltsFileFailuresAreLoadVaultsOwn) {
  const auto answer_and_log = [&](std::string_view name) {
    const CommandAnswer answer = handle_call(name, "{}");
    std::vector<std::string> lines = log.lines();
    lines.insert(lines.begin(), describe(answer));
    return lines;
  };
  const std::vector<std::function<void()>> files = {
      [] {},
      [&] { write_vault("{\"salt\":\"\xc3(\"}"); },
      [&] { std::filesystem::create_directories(home.vault_file()); },
      [&] {
        write_vault("");
        std::filesystem::resize_file(home.vault_file(), storage::kMaxVaultFileSize + 1);
      },
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    std::filesystem::remove_all(home.vault_file());
    files[i]();
    const std::vector<std::string> loaded = answer_and_log("load_vault");
    ASSERT_TRUE(loaded[0].starts_with("error ")) << loaded[0];
    EXPECT_EQ(answer_and_log("read_vault_salt"), loaded);
  }
}

TEST_F(VaultOpeningTest, TheClearTextIsNeverKeptAndTheKeyIsRead) {
  EXPECT_FALSE(runs_apart("open_vault"));
  const CommandAnswer no_key = handle_call("open_vault", R"({"key":5})");
  ASSERT_FALSE(no_key.ok);
  EXPECT_THAT(no_key.error, ::testing::StartsWith("invalid args `key` for command `open_vault`"));
}

}  // namespace
}  // namespace lockwren
