// The vault's move from the folder older Lockwrens used to the data folder: by rename on one file
// system, by copy across two, and killed half-way.
#include "storage/vault_move.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "storage/vault_file_store.h"
#include "testing/files.h"
#include "testing/log_capture.h"

namespace lockwren::storage {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::read_file;
using testing::write_file;

constexpr const char* kOldVault = R"({"salt":"old","encryptedData":"old"})";

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class VaultMoveTest : public ::testing::Test {
 protected:
  fs::path old_file() const { return home.old_vault_dir() / "vault.enc"; }

  testing::TempHome home;
  testing::LogCapture log;
};

TEST_F(VaultMoveTest, AnOldVaultAloneMovesOnceAndKeepsItsMode) {
  write_file(old_file(), kOldVault);
  fs::permissions(old_file(), fs::perms(0600));

  move_vault_from_old_place();
  move_vault_from_old_place();

  EXPECT_EQ(read_file(home.vault_file()), kOldVault);
  EXPECT_EQ(mode_of(home.vault_file()), 0600u);
  EXPECT_EQ(mode_of(home.vault_dir()), 0700u);
  EXPECT_FALSE(fs::exists(home.old_vault_dir())) << "its emptied folder goes too";
  EXPECT_THAT(log.lines(),
              ElementsAre(testing::info_line("Vault moved from \"" + old_file().native() +
                                             "\" to \"" + home.vault_file().native() + "\"")));
}

TEST_F(VaultMoveTest, WhenBothExistTheNewOneIsUsedAndTheLogSaysWhereTheOldOneLies) {
  write_file(old_file(), kOldVault);
  write_file(home.vault_file(), "new");

  move_vault_from_old_place();

  EXPECT_EQ(read_file(home.vault_file()), "new");
  EXPECT_EQ(read_file(old_file()), kOldVault);
  const std::vector<std::string> lines = log.lines_without_time();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("[WARN]"));
  EXPECT_THAT(lines[0], HasSubstr(home.vault_file().native()));
  EXPECT_THAT(lines[0], HasSubstr("an older one lies at \"" + old_file().native() + "\""));
}

TEST_F(VaultMoveTest, WithoutAnOldVaultNothingIsMadeOrLogged) {
  move_vault_from_old_place();

  EXPECT_FALSE(fs::exists(home.path() / "Library"));
  EXPECT_FALSE(fs::exists(home.vault_file()));
  EXPECT_THAT(log.lines(), ElementsAre());
}

TEST_F(VaultMoveTest, AMoveThatFailsLeavesTheOldVaultAndSaysWhy) {
  write_file(old_file(), kOldVault);
  // The data folder cannot be made: its parent is a file.
  write_file(home.outside() / "plain-file", "");
  const testing::ScopedEnv data_home("XDG_DATA_HOME", (home.outside() / "plain-file").native());

  move_vault_from_old_place();

  EXPECT_EQ(read_file(old_file()), kOldVault);
  const std::vector<std::string> lines = log.lines_without_time();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("[ERROR]"));
  EXPECT_THAT(lines[0], HasSubstr("Not a directory (os error 20); it stays where it is"));
}

// A second file system: the moves between it and the temporary folder copy.
class VaultMoveAcrossFileSystemsTest : public VaultMoveTest {
 protected:
  void SetUp() override {
    struct stat shm {
    }, tmp{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(home.path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev) {
      GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    char pattern[] = "/dev/shm/lockwren-move-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    other_ = pattern;
  }
  void TearDown() override {
    if (!other_.empty()) fs::remove_all(other_);
  }

  fs::path other_;
};

TEST_F(VaultMoveAcrossFileSystemsTest, TheCopyIsWholeOwnerOnlyAndTheOldFileGoes) {
  const fs::path from = other_ / "vault.enc";
  write_file(from, kOldVault);

  const VaultMoveOutcome move = move_vault_file(from, get_vault_dir() / "vault.enc");

  EXPECT_EQ(move.outcome, VaultMove::moved) << move.error;
  EXPECT_EQ(read_file(home.vault_file()), kOldVault);
  EXPECT_EQ(mode_of(home.vault_file()), 0600u);
  EXPECT_FALSE(fs::exists(from));
  EXPECT_THAT(testing::entries_of(home.vault_dir()), ElementsAre("vault.enc"));
}

TEST_F(VaultMoveAcrossFileSystemsTest, KilledAnywhereItLeavesAWholeVaultAndTheNextMoveFinishes) {
  const fs::path from = other_ / "vault.enc";
  const fs::path to = home.vault_dir() / "vault.enc";
  const std::string vault(std::size_t{16} << 20, 'v');
  for (const int delay_ms : {0, 2, 8, 20, 30, 40, 50, 120}) {
    SCOPED_TRACE("killed after " + std::to_string(delay_ms) + " ms");
    fs::remove_all(home.vault_dir());
    (void)get_vault_dir();
    write_file(from, vault);

    const pid_t child = ::fork();
    if (child == 0) {
      (void)move_vault_file(from, to);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    // Whatever bears the vault's name is whole; at least one of the two does.
    const bool at_new = fs::exists(to);
    const bool at_old = fs::exists(from);
    EXPECT_TRUE(at_new || at_old);
    if (at_new) {
      EXPECT_TRUE(read_file(to) == vault) << "half-written vault at the new place";
    }
    if (at_old) {
      EXPECT_TRUE(read_file(from) == vault) << "damaged vault at the old place";
    }

    const VaultMoveOutcome next = move_vault_file(from, to);
    if (!at_new) {
      EXPECT_EQ(next.outcome, VaultMove::moved) << next.error;
    }
    EXPECT_TRUE(read_file(to) == vault);
  }
}

}  // namespace
}  // namespace lockwren::storage
