#include "storage/vault_file_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "testing/files.h"
#include "testing/log_capture.h"

namespace lockwren::storage {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::entries_of;
using testing::error_line;
using testing::info_line;
using ::testing::IsEmpty;
using testing::read_file;
using testing::write_file;

std::string quoted(const fs::path& path) { return "\"" + path.native() + "\""; }

class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;
  ~UmaskGuard() { ::umask(saved_); }

 private:
  mode_t saved_;
};

class VaultFileStoreTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  testing::LogCapture log;
};

TEST_F(VaultFileStoreTest, FirstCheckCreatesTheDirectoryAndAnswersFalse) {
  ASSERT_FALSE(fs::exists(home.vault_dir()));

  EXPECT_FALSE(vault_exists());
  EXPECT_TRUE(fs::is_directory(home.vault_dir()));
  EXPECT_EQ(get_vault_dir(), home.vault_dir());
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("vault_exists: " + home.vault_file().native() + " -> false")));

  write_file(home.vault_file(), "");
  EXPECT_TRUE(vault_exists());
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("vault_exists: " + home.vault_file().native() + " -> true")));
}

TEST_F(VaultFileStoreTest, LoadingAMissingVaultIsAnInfoNotAnError) {
  const Result<std::string> loaded = load_vault();

  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Vault does not exist");
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("Loading vault from: " + quoted(home.vault_file())),
                          info_line("Vault file does not exist")));
}

TEST_F(VaultFileStoreTest, SavedTextComesBackByteForByte) {
  const std::string texts[] = {
      R"({"salt":"c2FsdHNhbHRzYWx0c2FsdA","encryptedData":"AAAA"})", "",
      "\xE5\xAF\x86\xE7\xA0\x81 \xE2\x9C\x93 \xF0\x9F\x94\x90 caf\xC3\xA9\n\t\r\n",  // 密码 ✓ 🔐
                                                                                     // café
      std::string(3 * 1024 * 1024 + 17, 'v'),  // larger than any single read or write
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    ASSERT_TRUE(save_vault(text).ok());
    EXPECT_EQ(read_file(home.vault_file()), text);
    EXPECT_TRUE(vault_exists());

    const Result<std::string> loaded = load_vault();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value(), text);
    EXPECT_THAT(log.lines(),
                ElementsAre(info_line("Saving vault to: " + quoted(home.vault_file())),
                            info_line("Vault saved successfully"),
                            info_line("vault_exists: " + home.vault_file().native() + " -> true"),
                            info_line("Loading vault from: " + quoted(home.vault_file()))));
  }
}

TEST_F(VaultFileStoreTest, ShorterTextOverLongerLeavesNoTrace) {
  ASSERT_TRUE(save_vault(std::string(4096, 'L')).ok());
  ASSERT_TRUE(save_vault("short").ok());

  EXPECT_EQ(fs::file_size(home.vault_file()), 5u);
  EXPECT_EQ(read_file(home.vault_file()), "short");
}

TEST_F(VaultFileStoreTest, SaveLeavesOnlyTheVaultFileReadableByItsOwnerAlone) {
  const UmaskGuard open_mask(0);  // the file mode must not depend on the mask
  for (const bool file_before : {false, true}) {
    SCOPED_TRACE(file_before ? "replacing a 0644 file" : "creating the file");
    fs::remove_all(home.vault_dir());
    if (file_before) {
      write_file(home.vault_file(), "old");
      fs::permissions(home.vault_file(), fs::perms(0644));
    }

    ASSERT_TRUE(save_vault("new").ok());

    EXPECT_EQ(fs::status(home.vault_file()).permissions(), fs::perms(0600));
    EXPECT_THAT(entries_of(home.vault_dir()), ElementsAre("vault.enc"));
  }
}

TEST_F(VaultFileStoreTest, DirectoriesItMakesAreOwnerOnlyAndExistingOnesKeepTheirMode) {
  const UmaskGuard usual_mask(022);
  fs::create_directories(home.path() / ".local");
  fs::permissions(home.path() / ".local", fs::perms(0755));

  (void)vault_exists();
  (void)log::get_log_path();

  EXPECT_EQ(fs::status(home.path() / ".local").permissions(), fs::perms(0755));
  for (const char* made :
       {".local/share", ".local/share/lockwren", ".local/state", ".local/state/lockwren"}) {
    EXPECT_EQ(fs::status(home.path() / made).permissions(), fs::perms(0700)) << made;
  }
}

TEST_F(VaultFileStoreTest, VaultFileThatIsADirectoryFailsBothWaysAndStays) {
  fs::create_directories(home.vault_file());
  EXPECT_TRUE(vault_exists());
  (void)log.lines();

  const Result<std::string> loaded = load_vault();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Is a directory (os error 21)");
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("Loading vault from: " + quoted(home.vault_file())),
                          error_line("Failed to load vault: Is a directory (os error 21)")));

  const Status saved = save_vault("data");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("Saving vault to: " + quoted(home.vault_file())),
                          error_line("Failed to save vault: Is a directory (os error 21)")));

  EXPECT_TRUE(fs::is_directory(home.vault_file()));
  EXPECT_THAT(entries_of(home.vault_file()), IsEmpty());
  EXPECT_THAT(entries_of(home.vault_dir()), ElementsAre("vault.enc"));
}

// What cannot be read whole without hanging or exhausting memory is refused before a byte of it
// is read, and is neither read nor replaced.
TEST_F(VaultFileStoreTest, VaultPathThatIsNotAPlainFileIsRefusedAndStays) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* error;
    bool saves_refused;
  };
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "Vault file is not a regular file", true},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "Vault file is not a regular file", true},
      {"a file of 256 MiB and one byte",
       [](const fs::path& p) {
         write_file(p, "");
         fs::resize_file(p, std::uintmax_t{256} * 1024 * 1024 + 1);
       },
       "Vault file is larger than 256 MiB", false},
  };
  fs::create_directories(home.vault_dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(home.vault_file());
    c.make(home.vault_file());
    const fs::file_status before = fs::symlink_status(home.vault_file());
    (void)log.lines();

    const Result<std::string> loaded = load_vault();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), c.error);
    EXPECT_THAT(log.lines(),
                ElementsAre(info_line("Loading vault from: " + quoted(home.vault_file())),
                            error_line(std::string("Failed to load vault: ") + c.error)));
    if (c.saves_refused) {
      const Status saved = save_vault("data");
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error(), c.error);
    }
    EXPECT_EQ(fs::symlink_status(home.vault_file()).type(), before.type());
    EXPECT_THAT(entries_of(home.vault_dir()), ElementsAre("vault.enc"));
  }
}

// A save that load_vault could not read back would lock the person out at the next start.
TEST_F(VaultFileStoreTest, SaveLargerThanALoadCanReadIsRefusedAndTheOldFileStays) {
  ASSERT_TRUE(save_vault("old").ok());
  const std::string largest(std::size_t{256} * 1024 * 1024, 'x');
  (void)log.lines();

  const Status refused = save_vault(largest + "x");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Vault data is larger than 256 MiB; the vault file was not changed");
  EXPECT_EQ(read_file(home.vault_file()), "old");
  EXPECT_THAT(entries_of(home.vault_dir()), ElementsAre("vault.enc"));
  EXPECT_THAT(log.lines(), ElementsAre(info_line("Saving vault to: " + quoted(home.vault_file())),
                                       error_line("Failed to save vault: " + refused.error())));

  ASSERT_TRUE(save_vault(largest).ok());
  const Result<std::string> loaded = load_vault();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value().size(), largest.size());
}

TEST_F(VaultFileStoreTest, FileThatIsNotUtf8FailsToLoadButCanBeReplaced) {
  write_file(home.vault_file(), "{\"salt\":\"\xFF\xFE\"}");

  const Result<std::string> loaded = load_vault();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "stream did not contain valid UTF-8");
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("Loading vault from: " + quoted(home.vault_file())),
                          error_line("Failed to load vault: stream did not contain valid UTF-8")));

  ASSERT_TRUE(save_vault("{}").ok());
  const Result<std::string> reloaded = load_vault();
  ASSERT_TRUE(reloaded.ok());
  EXPECT_EQ(reloaded.value(), "{}");
}

TEST_F(VaultFileStoreTest, MissingVaultDirectoryReadsAsNoVaultAndFailsTheSave) {
  // HOME names a file, so nothing can be made below it.
  const fs::path file_home = home.outside() / "plain-file";
  write_file(file_home, "");
  testing::set_env("HOME", file_home.native());
  const fs::path vault_file = file_home / ".local/share/lockwren/vault.enc";

  EXPECT_FALSE(vault_exists());
  const Result<std::string> loaded = load_vault();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Vault does not exist");
  const Status saved = save_vault("data");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Not a directory (os error 20)");

  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("vault_exists: " + vault_file.native() + " -> false"),
                          info_line("Loading vault from: " + quoted(vault_file)),
                          info_line("Vault file does not exist"),
                          info_line("Saving vault to: " + quoted(vault_file)),
                          error_line("Failed to save vault: Not a directory (os error 20)")));
}

TEST_F(VaultFileStoreTest, SymbolicLinkToTheVaultSurvivesASave) {
  const fs::path real_file = home.outside() / "synced-vault.enc";
  write_file(real_file, "old");
  fs::create_directories(home.vault_dir());
  fs::create_symlink(real_file, home.vault_file());

  ASSERT_TRUE(save_vault("new").ok());

  EXPECT_TRUE(fs::is_symlink(home.vault_file()));
  EXPECT_EQ(read_file(real_file), "new");
  EXPECT_THAT(entries_of(home.vault_dir()), ElementsAre("vault.enc"));
}

// A home directory whose name holds a double quote, a single quote and a byte that is not UTF-8.
class OddHomeNameTest : public ::testing::Test {
 protected:
  testing::TempHome home{"it's \"odd\" \xFF"};
  testing::LogCapture log;
};

TEST_F(OddHomeNameTest, RecordsShowTheQuotedFormOrTheDisplayForm) {
  const std::string base = home.outside().native();
  const std::string tail = "/.local/share/lockwren/vault.enc";
  const std::string quoted_path = "\"" + base + "/it's \\\"odd\\\" \\xFF" + tail + "\"";
  const std::string display_path = base + "/it's \"odd\" \xEF\xBF\xBD" + tail;

  EXPECT_FALSE(vault_exists());
  EXPECT_FALSE(load_vault().ok());
  ASSERT_TRUE(save_vault("x").ok());
  const std::string log_path = log::get_log_path();

  EXPECT_EQ(log_path, base + "/it's \"odd\" \xEF\xBF\xBD/.local/state/lockwren/lockwren.log");
  EXPECT_THAT(log.lines(), ElementsAre(info_line("vault_exists: " + display_path + " -> false"),
                                       info_line("Loading vault from: " + quoted_path),
                                       info_line("Vault file does not exist"),
                                       info_line("Saving vault to: " + quoted_path),
                                       info_line("Vault saved successfully"),
                                       info_line("Log path: " + log_path)));
}

}  // namespace
}  // namespace lockwren::storage
