// What a save that was killed before its rename leaves in the vault directory: the next save that
// succeeds removes it, and nothing else.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "storage/vault_file_store.h"
#include "testing/files.h"
#include "testing/log_capture.h"

namespace lockwren::storage {
namespace {

namespace fs = std::filesystem;
using testing::entries_of;
using testing::read_file;
using ::testing::UnorderedElementsAreArray;
using testing::write_file;

class AbandonedSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home.vault_dir()); }

  testing::TempHome home;
  testing::LogCapture log;
};

TEST_F(AbandonedSaveTest, NextSuccessfulSaveRemovesTheHalfWrittenFiles) {
  write_file(home.vault_file(), "old");
  write_file(home.vault_dir() / ".vault.enc.tmp-Ab3xYz", "half of a new vau");
  write_file(home.vault_dir() / ".vault.enc.tmp-000000", "");

  ASSERT_TRUE(save_vault("new").ok());

  EXPECT_THAT(entries_of(home.vault_dir()), UnorderedElementsAreArray({"vault.enc"}));
}

TEST_F(AbandonedSaveTest, AFailedSaveRemovesNothing) {
  write_file(home.vault_dir() / ".vault.enc.tmp-Ab3xYz", "half");
  fs::create_directory(home.vault_file());  // makes every save fail

  ASSERT_FALSE(save_vault("new").ok());

  EXPECT_THAT(entries_of(home.vault_dir()),
              UnorderedElementsAreArray({"vault.enc", ".vault.enc.tmp-Ab3xYz"}));
}

TEST_F(AbandonedSaveTest, FilesThatAreNotAbandonedSavesStay) {
  const fs::path dir = home.vault_dir();
  // Names that only look alike, and things that are not ordinary files.
  const std::vector<std::string> kept = {".vault.enc.backup",      ".vault.enc.tmp-12345",
                                         ".vault.enc.tmp-1234567", "vault.enc.tmp-123456",
                                         ".other.tmp-123456",      ".vault.enc.tmp-dir123",
                                         ".vault.enc.tmp-link12",  ".vault.enc.tmp-busy12"};
  for (const std::string& name : kept) write_file(dir / name, "keep");
  fs::remove(dir / ".vault.enc.tmp-dir123");
  fs::create_directory(dir / ".vault.enc.tmp-dir123");
  fs::remove(dir / ".vault.enc.tmp-link12");
  fs::create_symlink(".vault.enc.backup", dir / ".vault.enc.tmp-link12");
  // A save that is still writing holds the lock on its file (locks of two opens of one file
  // conflict even within a process).
  const int busy = ::open((dir / ".vault.enc.tmp-busy12").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  const bool saved = save_vault("new").ok();
  ::close(busy);

  EXPECT_TRUE(saved);
  std::vector<std::string> expected = kept;
  expected.push_back("vault.enc");
  EXPECT_THAT(entries_of(dir), UnorderedElementsAreArray(expected));
}

}  // namespace
}  // namespace lockwren::storage
