// Cases that need a process of their own: no home directory at all, file permissions that count
// (the tests run as root, which ignores them), and a write that fails half-way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "storage/vault_file_store.h"
#include "testing/files.h"
#include "testing/log_capture.h"

namespace lockwren::storage {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::entries_of;
using testing::error_line;
using testing::info_line;
using testing::read_file;
using testing::write_file;

// run_in_child hands back a string, so the tests turn results into text inside the child and
// compare them in the parent.
std::string outcome(const Status& status) { return status.ok() ? "ok" : status.error(); }
// The "text " prefix keeps loaded content apart from an error message: a vault holding x becomes
// "text x".
std::string outcome(const Result<std::string>& result) {
  return result.ok() ? "text " + result.value() : result.error();
}

class VaultFileStoreProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Let another user walk into the temporary tree.
    fs::permissions(home.outside(), fs::perms(0755));
    fs::permissions(home.path(), fs::perms(0755));
  }

  testing::TempHome home;
  // The store runs in the child while the parent calls lines(), so the capture has to hold records
  // across the process boundary.
  testing::LogCapture log;
};

TEST_F(VaultFileStoreProcessTest, WithoutAHomeDirectoryTheWorkingDirectoryServes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a home directory";
  // With a passwd entry, the home directory named there could serve in place of HOME, and the
  // fallback to the working directory would not be reached.
  ASSERT_EQ(::getpwuid(testing::kStrangerId), nullptr);
  const fs::path work = home.outside() / "work";

  for (const bool unset : {true, false}) {
    SCOPED_TRACE(unset ? "HOME unset" : "HOME empty");
    // Starts each round afresh; a vault.enc left by the first round would turn the expected
    // "false" of the second into "true".
    fs::remove_all(work);
    fs::create_directory(work);
    // Set explicitly because the umask can narrow the mode of a new directory, and the child must
    // create files here after giving up root.
    fs::permissions(work, fs::perms(0777));

    const std::string answer = testing::run_in_child([&] {
      testing::set_env("HOME", unset ? std::nullopt : std::optional<std::string>(""));
      // "setup" matches no expected answer, so a failed preparation shows up as a mismatch instead
      // of passing unnoticed. The environment, user and working directory change in the child
      // only.
      if (!testing::drop_root_in_child() || ::chdir(work.c_str()) != 0) return std::string("setup");
      std::string report = vault_exists() ? "true" : "false";
      report += "|" + outcome(save_vault("x"));
      report += "|" + outcome(load_vault());
      report += "|" + log::get_log_path();
      return report;
    });

    // The parts are vault_exists, save, load and log path, in call order; the first is "false"
    // because it is asked before the save.
    EXPECT_EQ(answer, "false|ok|text x|./lockwren.log");
    EXPECT_EQ(read_file(work / "vault.enc"), "x");
    EXPECT_THAT(log.lines(), ElementsAre(info_line("vault_exists: ./vault.enc -> false"),
                                         info_line("Saving vault to: \"./vault.enc\""),
                                         info_line("Vault saved successfully"),
                                         info_line("Loading vault from: \"./vault.enc\""),
                                         info_line("Log path: ./lockwren.log")));
  }
}

TEST_F(VaultFileStoreProcessTest, FileWithoutPermissionIsNotReadNorReplaced) {
  const std::string quoted_path = "\"" + home.vault_file().native() + "\"";
  write_file(home.vault_file(), "old");
  // Writable directory, so that only the file's own permissions stand in the way of a rename.
  fs::permissions(home.vault_dir(), fs::perms(0777));

  // Looking up a file needs rights on its directory only, so the child still gets "true" from
  // vault_exists, while opening the file fails with error 13.
  fs::permissions(home.vault_file(), fs::perms::none);
  const std::string load_answer = testing::run_in_child([] {
    if (!testing::drop_root_in_child()) return std::string("setup");
    std::string report = vault_exists() ? "true" : "false";
    return report + "|" + outcome(load_vault());
  });
  EXPECT_EQ(load_answer, "true|Permission denied (os error 13)");

  // Readable but not writable. A rename over the file would need write permission on the directory
  // alone, which is 0777, so the refusal has to come from the file's own mode.
  fs::permissions(home.vault_file(), fs::perms(0444));
  const std::string save_answer = testing::run_in_child([] {
    if (!testing::drop_root_in_child()) return std::string("setup");
    return outcome(save_vault("new"));
  });
  EXPECT_EQ(save_answer, "Permission denied (os error 13)");
  EXPECT_EQ(read_file(home.vault_file()), "old");

  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("vault_exists: " + home.vault_file().native() + " -> true"),
                          info_line("Loading vault from: " + quoted_path),
                          error_line("Failed to load vault: Permission denied (os error 13)"),
                          info_line("Saving vault to: " + quoted_path),
                          error_line("Failed to save vault: Permission denied (os error 13)")));
}

TEST_F(VaultFileStoreProcessTest, WriteThatFailsHalfWayKeepsTheOldVault) {
  const std::string old_text = R"({"salt":"old","encryptedData":"old"})";
  write_file(home.vault_file(), old_text);

  // The file size limit lets the first 16 bytes through and then fails the write with EFBIG.
  const std::string answer = testing::run_in_child([] {
    // The default action of SIGXFSZ would kill the child at the limit; with the signal ignored,
    // the write returns an error that save_vault can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setup");
    // Of the 4096 bytes only 16 fit. The limit was set in the child, so the parent's own files are
    // not bound by it.
    return outcome(save_vault(std::string(4096, 'n')));
  });

  EXPECT_EQ(answer, "File too large (os error 27)");
  EXPECT_EQ(read_file(home.vault_file()), old_text);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(home.vault_dir())) {
    names.push_back(entry.path().filename());
  }
  EXPECT_THAT(names, ElementsAre("vault.enc"));  // the half-written file is gone
  EXPECT_THAT(log.lines(),
              ElementsAre(info_line("Saving vault to: \"" + home.vault_file().native() + "\""),
                          error_line("Failed to save vault: File too large (os error 27)")));
}

}  // namespace
}  // namespace lockwren::storage
