#include "main/download_handling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "testing/files.h"
#include "testing/test_env.h"

namespace lockwren {
namespace {

namespace fs = std::filesystem;
using How = platform::DownloadEnd::How;
using ::testing::ElementsAre;
using testing::entries_of;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::read_file;
using testing::write_file;

class DownloadHandlingTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  fs::path root = home.path() / "cache/downloads";
  fs::path chosen = home.path() / "Documents";

  void SetUp() override { fs::create_directories(chosen); }

  // A download as WebKit leaves it: the file written where `stage` said.
  platform::DownloadEnd written(const DownloadHandling& downloads, const std::string& text) {
    std::string error;
    const std::optional<fs::path> staged = downloads.stage("export.csv", error);
    EXPECT_TRUE(staged) << error;
    write_file(*staged, text);
    return {How::finished, "export.csv", *staged, chosen / "export.csv", ""};
  }
};

TEST_F(DownloadHandlingTest, StagesInAPrivateFolderAndPlacesTheFileOwnerOnly) {
  write_file(root / "left-by-an-earlier-run/old.csv", "old");
  const DownloadHandling downloads(root);
  EXPECT_FALSE(fs::exists(root / "left-by-an-earlier-run"));

  const platform::DownloadEnd end = written(downloads, "title,password\nMail,pw\n");
  EXPECT_EQ(end.staged.parent_path().parent_path(), root);
  EXPECT_EQ(fs::status(root).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(end.staged.parent_path()).permissions(), fs::perms::owner_all);

  const std::string script = downloads.end(end);
  EXPECT_EQ(script,
            "document.dispatchEvent(new CustomEvent('lockwren-download',{detail:"
            "{\"file\":\"export.csv\",\"outcome\":\"finished\",\"reason\":\"\"}}))");
  EXPECT_EQ(read_file(chosen / "export.csv"), "title,password\nMail,pw\n");
  EXPECT_EQ(fs::status(chosen / "export.csv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THAT(entries_of(root), IsEmpty());
  EXPECT_THAT(entries_of(chosen), ElementsAre("export.csv"));
}

// Anyone who can write to the chosen folder could plant a link there; it is never followed.
TEST_F(DownloadHandlingTest, ALinkAtTheChosenNameIsRefusedAndNothingIsWritten) {
  const DownloadHandling downloads(root);
  const fs::path elsewhere = home.outside() / "elsewhere.csv";
  write_file(elsewhere, "theirs");
  fs::create_symlink(elsewhere, chosen / "export.csv");

  const std::string script = downloads.end(written(downloads, "secret,pw\n"));
  EXPECT_THAT(script, HasSubstr("\"outcome\":\"failed\""));
  EXPECT_THAT(script, HasSubstr("The chosen file is a symbolic link; nothing was written"));
  EXPECT_EQ(read_file(elsewhere), "theirs");
  EXPECT_TRUE(fs::is_symlink(chosen / "export.csv"));
  EXPECT_THAT(entries_of(chosen), ElementsAre("export.csv"));
  EXPECT_THAT(entries_of(root), IsEmpty());
}

TEST_F(DownloadHandlingTest, AnExistingFileIsReplacedWhole) {
  const DownloadHandling downloads(root);
  write_file(chosen / "export.csv", "a much longer old export that was there before");
  EXPECT_THAT(downloads.end(written(downloads, "new\n")), HasSubstr("\"outcome\":\"finished\""));
  EXPECT_EQ(read_file(chosen / "export.csv"), "new\n");
}

TEST_F(DownloadHandlingTest, CancelledAndFailedDownloadsLeaveNothingAndSayHow) {
  const DownloadHandling downloads(root);
  struct Case {
    How how;
    const char* reason;
    const char* detail;
  };
  const Case cases[] = {
      {How::cancelled, "", R"({"file":"export.csv","outcome":"cancelled","reason":""})"},
      {How::failed, "Disk full",
       R"({"file":"export.csv","outcome":"failed","reason":"Disk full"})"},
      {How::failed, "", R"({"file":"export.csv","outcome":"failed","reason":"unknown error"})"},
  };
  for (const Case& c : cases) {
    platform::DownloadEnd end = written(downloads, "half");
    end.how = c.how;
    end.reason = c.reason;
    EXPECT_THAT(downloads.end(end), HasSubstr(c.detail));
    EXPECT_THAT(entries_of(chosen), IsEmpty());
    EXPECT_THAT(entries_of(root), IsEmpty());
  }
}

TEST_F(DownloadHandlingTest, ANameThatIsNoFileNameIsRefusedAndAPathKeepsOnlyItsLastPart) {
  const DownloadHandling downloads(root);
  std::string error;
  for (const char* name : {"", ".", ".."}) {
    EXPECT_FALSE(downloads.stage(name, error)) << name;
    EXPECT_EQ(error, "not a file name");
  }
  const std::optional<fs::path> staged = downloads.stage("../../escape.csv", error);
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->filename(), "escape.csv");
  EXPECT_EQ(staged->parent_path().parent_path(), root);
}

}  // namespace
}  // namespace lockwren

namespace lockwren {
namespace {

namespace fs = std::filesystem;
using testing::entries_of;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::write_file;

// Downloads are staged in the runtime folder (memory, private, gone at logout) when the user has a
// sound one; anything doubtful falls back to the private folder on disk.
TEST(DownloadStagingRootTest, TakesTheRuntimeFolderOnlyWhenItIsSoundAndPrivate) {
  testing::TempHome home;
  const fs::path fallback = home.path() / "cache/downloads";
  const fs::path run = home.outside() / "run";
  const fs::path elsewhere = home.outside() / "elsewhere";
  const auto private_run = [&] {
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    return std::optional<std::string>(run.native());
  };
  struct Case {
    const char* name;
    std::function<std::optional<std::string>()> prepare;  // the value of XDG_RUNTIME_DIR
    bool runtime;                                         // staged below it
  };
  const Case cases[] = {
      {"unset", [] { return std::nullopt; }, false},
      {"empty", [] { return std::string(); }, false},
      {"relative",
       [&] {
         private_run();
         return std::string("run");
       },
       false},
      {"missing", [&] { return run.native(); }, false},
      {"a file",
       [&] {
         write_file(run, "x");
         return run.native();
       },
       false},
      {"a link to a private folder",
       [&] {
         fs::create_directories(elsewhere);
         fs::permissions(elsewhere, fs::perms::owner_all);
         fs::create_symlink(elsewhere, run);
         return run.native();
       },
       false},
      {"open to others",
       [&] {
         const auto value = private_run();
         fs::permissions(run, fs::perms::others_exec, fs::perm_options::add);
         return value;
       },
       false},
      {"its lockwren folder a link",
       [&] {
         const auto value = private_run();
         fs::create_directories(elsewhere);
         fs::create_symlink(elsewhere, run / "lockwren");
         return value;
       },
       false},
      {"its lockwren folder a file",
       [&] {
         const auto value = private_run();
         write_file(run / "lockwren", "x");
         return value;
       },
       false},
      {"private", private_run, true},
      {"private, its lockwren folder opened up",
       [&] {
         const auto value = private_run();
         fs::create_directories(run / "lockwren");
         fs::permissions(run / "lockwren", fs::perms::all);
         return value;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(run, ignored);
    fs::remove_all(elsewhere, ignored);
    const testing::ScopedEnv env("XDG_RUNTIME_DIR", c.prepare());
    const fs::path root = download_staging_root(fallback);
    if (c.runtime) {
      EXPECT_EQ(root.parent_path(), run / "lockwren");
      EXPECT_THAT(root.filename().native(), StartsWith("downloads-"));
      EXPECT_EQ(fs::symlink_status(run / "lockwren").permissions(), fs::perms::owner_all);
    } else {
      EXPECT_EQ(root, fallback);
    }
    if (fs::exists(elsewhere)) {
      EXPECT_THAT(entries_of(elsewhere), IsEmpty());
    }
  }
}

// Another home's program (a journey beside the person's own) never clears a download in progress.
TEST(DownloadStagingRootTest, EachHomeHasAFolderOfItsOwnTheSameAtEveryStart) {
  testing::TempHome home;
  const fs::path run = home.outside() / "run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  const testing::ScopedEnv env("XDG_RUNTIME_DIR", run.native());
  const fs::path mine = download_staging_root(home.path() / "cache/downloads");
  EXPECT_EQ(download_staging_root(home.path() / "cache/downloads"), mine);
  EXPECT_NE(download_staging_root(home.outside() / "other/cache/downloads"), mine);
  EXPECT_EQ(mine.parent_path(), run / "lockwren");
}

TEST(DownloadStagingRootTest, ARuntimeFolderOfAnotherUserIsNotTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  testing::TempHome home;
  const fs::path run = home.outside() / "run";
  fs::create_directories(run / "lockwren");
  fs::permissions(run, fs::perms::owner_all);
  fs::permissions(run / "lockwren", fs::perms::owner_all);
  const testing::ScopedEnv env("XDG_RUNTIME_DIR", run.native());
  ASSERT_EQ(::chown((run / "lockwren").c_str(), testing::kStrangerId, testing::kStrangerId), 0);
  EXPECT_EQ(download_staging_root(home.path()), home.path());
  ASSERT_EQ(::chown(run.c_str(), testing::kStrangerId, testing::kStrangerId), 0);
  ASSERT_EQ(::chown((run / "lockwren").c_str(), 0, 0), 0);
  EXPECT_EQ(download_staging_root(home.path()), home.path());
}

// A crash in the middle of an export leaves its clear text behind; the next start removes it,
// also from the folder on disk that a run without a runtime folder used.
TEST(DownloadStagingRootTest, LeftoversInTheRuntimeAndTheDiskFolderAreRemovedAtStart) {
  testing::TempHome home;
  const fs::path runtime_root = home.outside() / "run/lockwren/downloads";
  const fs::path disk_root = home.path() / "cache/downloads";
  write_file(runtime_root / "a1B2c3/export.csv", "title,password\nMail,pw\n");
  write_file(disk_root / "d4E5f6/export.csv", "title,password\nMail,pw\n");
  const DownloadHandling downloads(runtime_root, disk_root);
  EXPECT_FALSE(fs::exists(runtime_root));
  EXPECT_FALSE(fs::exists(disk_root));
  std::string error;
  const std::optional<fs::path> staged = downloads.stage("export.csv", error);
  ASSERT_TRUE(staged) << error;
  EXPECT_EQ(staged->parent_path().parent_path(), runtime_root);
}

}  // namespace
}  // namespace lockwren
