#include "main/vault_sealing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "crypto/base64.h"
#include "main/command_table.h"
#include "main/document_changes.h"
#include "testing/files.h"
#include "testing/log_capture.h"

namespace lockwren {
namespace {

using ::testing::ElementsAre;
using testing::error_line;
using testing::info_line;

const std::string kKey = crypto::base64::encode_padded(std::string(32, '\x5a'));

class VaultSealingTest : public ::testing::Test {
 protected:
  std::string sealed_file(const std::string& data, const std::string& salt) {
    const CommandAnswer answer = handle_call(
        "seal_vault",
        nlohmann::json{
            {"data", data}, {"key", kKey}, {"salt", salt}, {"filler", std::string(64, ' ')}}
            .dump());
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_TRUE(answer.value.is_null());
    return testing::read_file(home.vault_file());
  }

  // The two calls that a save made before seal_vault: encrypt_data, then save_vault with the
  // envelope written by the page.
  std::string file_of_two_calls(const std::string& data, const std::string& envelope_start) {
    const CommandAnswer encrypted =
        handle_call("encrypt_data", nlohmann::json{{"data", data}, {"key", kKey}}.dump());
    EXPECT_TRUE(encrypted.ok) << encrypted.error;
    const std::string envelope =
        envelope_start + R"(,"encryptedData":)" + encrypted.value.dump() + "}";
    EXPECT_TRUE(handle_call("save_vault", nlohmann::json{{"data", envelope}}.dump()).ok);
    return testing::read_file(home.vault_file());
  }

  std::string decrypted(const std::string& file) {
    const nlohmann::json envelope = nlohmann::json::parse(file);
    const CommandAnswer answer = handle_call(
        "decrypt_data",
        nlohmann::json{{"encryptedData", envelope["encryptedData"]}, {"key", kKey}}.dump());
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.ok ? answer.value.get<std::string>() : "";
  }

  testing::TempHome home;
  testing::LogCapture log;
};

struct SealCase {
  std::string label;
  std::string data;
  std::string salt;
  // The envelope's start as the page's JSON.stringify writes it, up to the encrypted data.
  std::string envelope_start;
};

const SealCase kSealCases[] = {
    {"an empty document", R"({"entries":[],"servers":[],"passwordGroups":[],"serverGroups":[]})",
     "c2FsdHNhbHRzYWx0c2FsdA", R"({"salt":"c2FsdHNhbHRzYWx0c2FsdA")"},
    {"no text at all", "", "", R"({"salt":"")"},
    {"a salt that JSON escapes",
     "{\"entries\":[{\"title\":\"\xE5\xBE\xAE\xE4\xBF\xA1 \\\"q\\\"\"}]}",
     "a\"b\\c/\n\t\x01\x1f\x7f\xE5\xAF\x86\xE2\x80\xA8",
     "{\"salt\":\"a\\\"b\\\\c/\\n\\t\\u0001\\u001f\x7f\xE5\xAF\x86\xE2\x80\xA8\""},
    {"a document of megabytes", std::string(3 * 1024 * 1024 + 1, 'x'), "s", R"({"salt":"s")"},
};

TEST_F(VaultSealingTest, WritesTheFileOfEncryptDataThenSaveVaultButForTheNonce) {
  for (const SealCase& c : kSealCases) {
    SCOPED_TRACE(c.label);
    const std::string sealed = sealed_file(c.data, c.salt);
    const std::string two_calls = file_of_two_calls(c.data, c.envelope_start);

    EXPECT_EQ(decrypted(sealed), c.data);
    EXPECT_EQ(decrypted(two_calls), c.data);
    // Same members, order and spelling: only the encrypted data's Base64 differs.
    ASSERT_EQ(sealed.size(), two_calls.size());
    const std::string start = c.envelope_start + R"(,"encryptedData":")";
    EXPECT_EQ(sealed.substr(0, start.size()), start);
    EXPECT_EQ(sealed.substr(sealed.size() - 2), "\"}");
    const auto data_of = [&](const std::string& file) {
      std::string bytes;
      EXPECT_TRUE(crypto::base64::decode_padded(
          std::string_view(file).substr(start.size(), file.size() - start.size() - 2), bytes));
      return bytes;
    };
    EXPECT_NE(data_of(sealed).substr(0, 12), data_of(two_calls).substr(0, 12));
  }
}

TEST_F(VaultSealingTest, LogsTheEncryptionAndTheSaveOfSaveVault) {
  (void)sealed_file("{}", "s");
  const std::string vault = home.vault_file().native();
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("seal_vault called"), info_line("Data encrypted successfully"),
                          info_line("Saving vault to: \"" + vault + "\""),
                          info_line("Vault saved successfully")));
}

TEST_F(VaultSealingTest, AKeyThatCannotBeUsedFailsAsEncryptDataFailsAndLeavesTheFile) {
  const std::string before = sealed_file("{}", "s");
  (void)log.lines();
  struct KeyCase {
    std::string key;
    std::string error;
    std::string logged;
  };
  const KeyCase cases[] = {
      {crypto::base64::encode_padded(std::string(16, 'k')), "Invalid Length",
       "Failed to create cipher: Invalid Length"},
      {"not base64!", "Invalid symbol 32, offset 3.",
       "Failed to decode key: Invalid symbol 32, offset 3."},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    const CommandAnswer encrypted =
        handle_call("encrypt_data", nlohmann::json{{"data", "{}"}, {"key", c.key}}.dump());
    const CommandAnswer sealed = handle_call(
        "seal_vault", nlohmann::json{{"data", "{}"}, {"key", c.key}, {"salt", "s"}}.dump());
    ASSERT_FALSE(sealed.ok);
    EXPECT_EQ(sealed.error, c.error);
    EXPECT_EQ(sealed.error, encrypted.error);
    EXPECT_THAT(log.lines(), ElementsAre(info_line("encrypt_data called"), error_line(c.logged),
                                         info_line("seal_vault called"), error_line(c.logged)));
    EXPECT_EQ(testing::read_file(home.vault_file()), before);
  }
}

TEST_F(VaultSealingTest, AFailedWriteAnswersSaveVaultsError) {
  std::filesystem::create_directories(home.vault_file());  // no file can replace a directory
  const CommandAnswer saved = handle_call("save_vault", R"({"data":"{}"})");
  const CommandAnswer sealed = handle_call(
      "seal_vault", nlohmann::json{{"data", "{}"}, {"key", kKey}, {"salt", "s"}}.dump());
  ASSERT_FALSE(saved.ok);
  ASSERT_FALSE(sealed.ok);
  EXPECT_EQ(sealed.error, saved.error);
  const std::string vault = home.vault_file().native();
  const std::string failed = "Failed to save vault: " + saved.error;
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("Saving vault to: \"" + vault + "\""), error_line(failed),
                          info_line("seal_vault called"), info_line("Data encrypted successfully"),
                          info_line("Saving vault to: \"" + vault + "\""), error_line(failed)));
  EXPECT_TRUE(std::filesystem::is_directory(home.vault_file()));
}

TEST_F(VaultSealingTest, ChangesSealAgainstTheLastTextHeldAndNeverAfterALockOrAnUnheldSeal) {
  const auto seal = [&](const std::string& data, std::optional<std::string> hold) {
    nlohmann::json args{{"data", data}, {"key", kKey}, {"salt", "s"}};
    if (hold) args["hold"] = *hold;
    return handle_call("seal_vault", args.dump());
  };
  const auto changes = [&](const std::string& base, const std::string& list, std::size_t length,
                           const std::string& hold) {
    return handle_call("seal_vault_changes", nlohmann::json{{"base", base},
                                                            {"changes", list},
                                                            {"length", length},
                                                            {"key", kKey},
                                                            {"salt", "s"},
                                                            {"hold", hold}}
                                                 .dump());
  };
  const auto file_text = [&] { return decrypted(testing::read_file(home.vault_file())); };

  ASSERT_TRUE(seal(R"({"entries":[1,2]})", "a").ok);
  const CommandAnswer added = changes("a", R"([[0,15],",3",[15,2]])", 19, "b");
  ASSERT_TRUE(added.ok) << added.error;
  EXPECT_TRUE(added.value.is_null());
  EXPECT_EQ(file_text(), R"({"entries":[1,2,3]})");
  // Against the text held now, not the one before it.
  EXPECT_EQ(changes("a", "[[0,17]]", 17, "c").error, kChangesDoNotFit);
  ASSERT_TRUE(changes("b", R"([[0,12],[16,3]])", 15, "c").ok);
  EXPECT_EQ(file_text(), R"({"entries":[3]})");

  // A refused change and a failed write keep the held text; the file stays as it was.
  EXPECT_EQ(changes("c", "[[0,99]]", 99, "d").error, kChangesDoNotFit);
  std::filesystem::remove(home.vault_file());
  std::filesystem::create_directories(home.vault_file());
  EXPECT_FALSE(changes("c", R"([[0,12],"4]}"])", 15, "d").ok);
  std::filesystem::remove(home.vault_file());
  ASSERT_TRUE(changes("c", R"([[0,12],"5]}"])", 15, "d").ok);
  EXPECT_EQ(file_text(), R"({"entries":[5]})");

  ASSERT_TRUE(handle_call("lock_vault", "{}").ok);
  EXPECT_EQ(changes("d", "[[0,15]]", 15, "e").error, kChangesDoNotFit);
  ASSERT_TRUE(seal("{}", "e").ok);
  ASSERT_TRUE(seal("{}", std::nullopt).ok);
  EXPECT_EQ(changes("e", "[[0,2]]", 2, "f").error, kChangesDoNotFit);
  EXPECT_EQ(file_text(), "{}");
}

}  // namespace
}  // namespace lockwren
