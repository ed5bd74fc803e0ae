#include "main/download_handling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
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
