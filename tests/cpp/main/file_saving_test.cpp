#include "main/file_saving.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "main/command_table.h"
#include "storage/file_io.h"
#include "testing/files.h"
#include "testing/test_env.h"

namespace lockwren {
namespace {

namespace fs = std::filesystem;
using How = platform::SaveChoice::How;
using ::testing::ElementsAre;
using testing::entries_of;
using ::testing::IsEmpty;
using testing::read_file;
using testing::write_file;

std::string event(const char* detail) {
  return std::string("document.dispatchEvent(new CustomEvent('lockwren-download',{detail:") +
         detail + "}))";
}

// The person's choice is held back until the test gives it, as the save dialog does.
class FileSavingTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  fs::path chosen = home.path() / "Documents";
  std::vector<std::string> asked;  // the names the dialog was opened for
  std::function<void(const platform::SaveChoice&)> answer;
  std::vector<std::string> told;  // the scripts the page was given
  FileSaving files{
      [this](const std::string& name, std::function<void(const platform::SaveChoice&)> later) {
        asked.push_back(name);
        answer = std::move(later);
      },
      [this](const std::string& script) { told.push_back(script); }};

  void SetUp() override { fs::create_directories(chosen); }

  void choose(const fs::path& path) { answer({How::chosen, path, {}}); }
};

TEST_F(FileSavingTest, AsksWhereThenWritesTheFileOwnerOnlyAndTellsThePage) {
  const CommandAnswer started = files.start("export.csv", "title,password\nMail,pw\n");
  EXPECT_TRUE(started.ok);
  EXPECT_EQ(started.value, nullptr);
  EXPECT_THAT(asked, ElementsAre("export.csv"));
  EXPECT_THAT(told, IsEmpty()) << "nothing is told before the person chose";
  EXPECT_THAT(entries_of(chosen), IsEmpty());

  choose(chosen / "mine.csv");
  EXPECT_THAT(told,
              ElementsAre(event(R"({"file":"export.csv","outcome":"finished","reason":""})")));
  EXPECT_EQ(read_file(chosen / "mine.csv"), "title,password\nMail,pw\n");
  EXPECT_EQ(fs::status(chosen / "mine.csv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THAT(entries_of(chosen), ElementsAre("mine.csv"));
}

// Anyone who can write to the chosen folder could plant a link there; it is never followed.
TEST_F(FileSavingTest, ALinkAtTheChosenNameIsRefusedAndNothingIsWritten) {
  const fs::path elsewhere = home.outside() / "elsewhere.csv";
  write_file(elsewhere, "theirs");
  fs::create_symlink(elsewhere, chosen / "export.csv");
  files.start("export.csv", "secret,pw\n");
  choose(chosen / "export.csv");
  EXPECT_THAT(
      told,
      ElementsAre(event((std::string(R"({"file":"export.csv","outcome":"failed","reason":")") +
                         storage::kLinkRefused + "\"}")
                            .c_str())));
  EXPECT_EQ(read_file(elsewhere), "theirs");
  EXPECT_TRUE(fs::is_symlink(chosen / "export.csv"));
  EXPECT_THAT(entries_of(chosen), ElementsAre("export.csv"));
}

TEST_F(FileSavingTest, AnExistingFileIsReplacedWhole) {
  write_file(chosen / "export.csv", "a much longer old export that was there before");
  files.start("export.csv", "new\n");
  choose(chosen / "export.csv");
  EXPECT_EQ(read_file(chosen / "export.csv"), "new\n");
}

TEST_F(FileSavingTest, ACancelledOrFailedChoiceWritesNothingAndSaysHow) {
  struct Case {
    platform::SaveChoice choice;
    const char* detail;
  };
  const Case cases[] = {
      {{How::cancelled, {}, {}}, R"({"file":"export.csv","outcome":"cancelled","reason":""})"},
      {{How::failed, {}, "not a local file"},
       R"({"file":"export.csv","outcome":"failed","reason":"not a local file"})"},
      {{How::failed, {}, {}},
       R"({"file":"export.csv","outcome":"failed","reason":"unknown error"})"},
  };
  for (const Case& c : cases) {
    told.clear();
    ASSERT_TRUE(files.start("export.csv", "half").ok);
    answer(c.choice);
    EXPECT_THAT(told, ElementsAre(event(c.detail)));
    EXPECT_THAT(entries_of(chosen), IsEmpty());
  }
}

TEST_F(FileSavingTest, ANameThatIsNoFileNameIsRefusedAndAPathKeepsOnlyItsLastPart) {
  for (const char* name : {"", ".", "..", "folder/"}) {
    const CommandAnswer refused = files.start(name, "x");
    EXPECT_FALSE(refused.ok) << name;
    EXPECT_EQ(refused.error, "not a file name");
  }
  EXPECT_THAT(asked, IsEmpty());
  files.start("../../escape.csv", "x");
  EXPECT_THAT(asked, ElementsAre("escape.csv"));
  choose(chosen / "escape.csv");
  EXPECT_THAT(
      told, ElementsAre(event(R"({"file":"../../escape.csv","outcome":"finished","reason":""})")));
}

TEST_F(FileSavingTest, OneFileAtATimeAndALockDropsTheOneWaiting) {
  ASSERT_TRUE(files.start("a.csv", "first").ok);
  const CommandAnswer second = files.start("b.csv", "second");
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.error, "another file is being saved");
  EXPECT_THAT(asked, ElementsAre("a.csv"));

  files.drop_pending();
  choose(chosen / "a.csv");  // the dialog closes after the lock
  EXPECT_THAT(entries_of(chosen), IsEmpty());
  EXPECT_THAT(told, IsEmpty()) << "the page that asked is gone";

  ASSERT_TRUE(files.start("b.csv", "second").ok);
  choose(chosen / "b.csv");
  EXPECT_EQ(read_file(chosen / "b.csv"), "second");
}

// The backup reads the vault file here and writes it where the person chose, as save_file does.
TEST_F(FileSavingTest, TheBackupCopiesTheVaultFileAsItIsOnDiskOwnerOnly) {
  const CommandAnswer no_window = handle_call("save_vault_backup", R"({"name":"b.enc"})");
  EXPECT_FALSE(no_window.ok);
  EXPECT_EQ(no_window.error, "a file is saved only from the window");
  EXPECT_FALSE(handle_call("save_vault_backup", "{}").ok) << "a missing name is refused";

  on_file_save([this](const std::string& name, std::string content) {
    return files.start(name, std::move(content));
  });
  const CommandAnswer no_vault = handle_call("save_vault_backup", R"({"name":"b.enc"})");
  EXPECT_FALSE(no_vault.ok);
  EXPECT_EQ(no_vault.error, handle_call("load_vault", "{}").error) << "load_vault's own error";
  EXPECT_THAT(asked, IsEmpty()) << "nothing to save: no dialog";

  const std::string file = R"({"salt":"c2FsdA==","encryptedData":"AAEC\u00e9"})";
  write_file(home.vault_file(), file);
  const CommandAnswer started = handle_call("save_vault_backup", R"({"name":"b.enc"})");
  on_file_save(nullptr);
  ASSERT_TRUE(started.ok) << started.error;
  EXPECT_EQ(started.value, nullptr);
  EXPECT_THAT(asked, ElementsAre("b.enc"));
  choose(chosen / "b.enc");
  EXPECT_EQ(read_file(chosen / "b.enc"), file);
  EXPECT_EQ(fs::status(chosen / "b.enc").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THAT(told, ElementsAre(event(R"({"file":"b.enc","outcome":"finished","reason":""})")));
}

TEST(SaveFileCommandTest, WithoutAWindowItSaysSoAndAMissingArgumentIsRefused) {
  const CommandAnswer no_window = handle_call("save_file", R"({"name":"a.csv","content":"x"})");
  EXPECT_FALSE(no_window.ok);
  EXPECT_EQ(no_window.error, "a file is saved only from the window");
  EXPECT_FALSE(handle_call("save_file", R"({"name":"a.csv"})").ok);

  std::vector<std::string> saved;
  on_file_save([&saved](const std::string& name, std::string content) {
    saved.push_back(name + ":" + content);
    return CommandAnswer{true, nullptr, {}};
  });
  EXPECT_TRUE(handle_call("save_file", R"({"name":"a.csv","content":"x,y"})").ok);
  on_file_save(nullptr);
  EXPECT_THAT(saved, ElementsAre("a.csv:x,y"));
}

}  // namespace
}  // namespace lockwren
