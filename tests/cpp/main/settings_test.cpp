// The settings commands: what they refuse, what reaches the file, and what applies at once.
#include "main/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/command_table.h"
#include "testing/files.h"
#include "testing/log_capture.h"

namespace lockwren {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class SettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { (void)save_settings(Settings{}); }  // the delay in force
  fs::path file() const { return home.path() / ".config/lockwren/settings.json"; }

  testing::TempHome home;
  testing::LogCapture log;
};

json with(const char* key, json value) {
  json args = {{"clipboardClearSeconds", 30},
               {"lockOnScreenLock", false},
               {"lockBeforeSleep", false},
               {"lockWhenIdle", false},
               {"idleLockMinutes", 10}};
  args[key] = std::move(value);
  return args;
}

TEST_F(SettingsTest, WithoutAFileTheDefaultsAnswerAndLockingIsOff) {
  const CommandAnswer answer = handle_call("load_settings", "{}");

  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, json::parse(R"({"clipboardClearSeconds":30,
                                          "lockOnScreenLock":false,"lockBeforeSleep":false,"lockWhenIdle":false,"idleLockMinutes":10})"));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_THAT(log.lines(), ElementsAre());
}

TEST_F(SettingsTest, ValuesOutOfRangeAreRefusedNamingTheirRangeAndNothingIsWritten) {
  struct Case {
    json args;
    std::string error;
  };
  const std::string clipboard = "clipboardClearSeconds must be a whole number from 10 to 300";
  const std::string idle = "idleLockMinutes must be a whole number from 1 to 240";
  const Case cases[] = {
      {with("clipboardClearSeconds", 9), clipboard},
      {with("clipboardClearSeconds", 301), clipboard},
      {with("clipboardClearSeconds", 0), clipboard},
      {with("idleLockMinutes", 0), idle},
      {with("idleLockMinutes", 241), idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const CommandAnswer answer = handle_call("save_settings", c.args.dump());
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, c.error);
  }
  // Of the wrong type: the bridge's own refusal, naming the argument.
  for (const json& args : {with("clipboardClearSeconds", -1), with("clipboardClearSeconds", 30.5),
                           with("clipboardClearSeconds", "30"), with("lockWhenIdle", 1),
                           with("lockBeforeSleep", "no")}) {
    const CommandAnswer answer = handle_call("save_settings", args.dump());
    ASSERT_FALSE(answer.ok) << args.dump();
    EXPECT_THAT(answer.error, ::testing::StartsWith("invalid args `")) << args.dump();
  }
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(current_clipboard_clear_seconds(), 30u);
}

TEST_F(SettingsTest, SavedValuesReachAnOwnerOnlyFileApplyAtOnceAndLoadBack) {
  for (const auto& [seconds, minutes] : {std::pair{10, 1}, std::pair{300, 240}}) {
    json args = with("clipboardClearSeconds", seconds);
    args["idleLockMinutes"] = minutes;
    args["lockWhenIdle"] = true;
    args["lockOnScreenLock"] = seconds == 10;
    args["lockBeforeSleep"] = seconds != 10;

    const CommandAnswer saved = handle_call("save_settings", args.dump());
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.value, args);
    EXPECT_EQ(current_clipboard_clear_seconds(), static_cast<unsigned>(seconds));
    EXPECT_EQ(lock_on_screen_lock_now(), seconds == 10);
    EXPECT_EQ(lock_before_sleep_now(), seconds != 10);
    EXPECT_EQ(handle_call("load_settings", "{}").value, args);
    EXPECT_EQ(json::parse(testing::read_file(file())), args);
  }
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_THAT(testing::entries_of(file().parent_path()), ElementsAre("settings.json"));
}

TEST_F(SettingsTest, AFileThatCannotBeUsedGivesTheDefaultsAndTheLogSaysWhy) {
  const std::string texts[] = {"not json", R"({"clipboardClearSeconds":5})", R"([30])",
                               R"({"lockWhenIdle":"yes"})"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(save_settings(Settings{.clipboard_clear_seconds = 60}).ok());
    testing::write_file(file(), text);

    EXPECT_EQ(settings_to_json(load_settings()), settings_to_json(Settings{}));
    EXPECT_EQ(current_clipboard_clear_seconds(), 30u);
    const std::vector<std::string> lines = log.lines_without_time();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("[WARN] The settings in \"" + file().native()));
    EXPECT_THAT(lines[0], HasSubstr("the defaults apply"));
    EXPECT_EQ(testing::read_file(file()), text) << "kept until the next save";
  }
}

TEST_F(SettingsTest, AFailedSaveKeepsTheDelayInForceAndSaysWhy) {
  fs::create_directories(file());  // a directory where the file goes

  const CommandAnswer answer =
      handle_call("save_settings", with("clipboardClearSeconds", 99).dump());

  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(current_clipboard_clear_seconds(), 30u);
  const std::vector<std::string> lines = log.lines_without_time();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("[ERROR] Failed to save the settings"));
}

}  // namespace
}  // namespace lockwren
