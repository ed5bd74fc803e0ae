#include "core/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "testing/log_capture.h"

namespace lockwren::log {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::kFixedTime;
using testing::Pipe;
using testing::ScopedEnv;

constexpr std::string_view kBlueInfo = "\x1b[0m\x1b[34m[INFO] \x1b[0m";
constexpr std::string_view kYellowWarn = "\x1b[0m\x1b[33m[WARN] \x1b[0m";
constexpr std::string_view kRedError = "\x1b[0m\x1b[31m[ERROR] \x1b[0m";

struct LineCase {
  Level level;
  std::time_t time;
  std::string message;
  bool colour;
  std::string expected;
};

// A time zone far from UTC while the object lives.
class FarTimeZone {
 public:
  FarTimeZone() { ::tzset(); }
  ~FarTimeZone() {
    zone_.reset();
    ::tzset();
  }

 private:
  std::optional<ScopedEnv> zone_{std::in_place, "TZ", "JST-9"};
};

TEST(LogLine, IsUtcTimeLevelTagAndMessageUnchanged) {
  const FarTimeZone zone;                    // the lines must not follow it
  const std::time_t year_2100 = 4102444800;  // 2100-01-01 00:00:00 UTC
  const LineCase cases[] = {
      {Level::Info, kFixedTime, "Vault saved successfully", false,
       "09:41:07 [INFO] Vault saved successfully\n"},
      {Level::Warn, 0, "w", false, "00:00:00 [WARN] w\n"},
      {Level::Error, 86399, "e", false, "23:59:59 [ERROR] e\n"},
      {Level::Info, year_2100 + 3661, "", false, "01:01:01 [INFO] \n"},
      {Level::Error, kFixedTime, "PANIC: panicked at a.cpp:1:2:\nboom\n  more", false,
       "09:41:07 [ERROR] PANIC: panicked at a.cpp:1:2:\nboom\n  more\n"},
      {Level::Info, kFixedTime, "m", true, "09:41:07 " + std::string(kBlueInfo) + "m\n"},
      {Level::Warn, kFixedTime, "m", true, "09:41:07 " + std::string(kYellowWarn) + "m\n"},
      {Level::Error, kFixedTime, "m", true, "09:41:07 " + std::string(kRedError) + "m\n"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(format_line(c.level, c.time, c.message, c.colour), c.expected);
  }
}

TEST(LogColour, OnlyForARealTermWithoutNoColor) {
  struct Case {
    const char* term;
    const char* no_color;
    bool wanted;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},         {"dumb", nullptr, false}, {"xterm", nullptr, true},
      {"xterm-256color", nullptr, true}, {"xterm", "1", false},    {"xterm", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colour_wanted(c.term, c.no_color), c.wanted)
        << (c.term ? c.term : "(unset)") << " / " << (c.no_color ? c.no_color : "(unset)");
  }
}

// The three sinks' descriptors as pipes, with colour on the terminal.
class LogSinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_for_test({.out_fd = out.write_end(),
                      .err_fd = err.write_end(),
                      .file_fd = file.write_end(),
                      .colour = true,
                      .fixed_time = kFixedTime});
  }
  void TearDown() override { uninstall_for_test(); }

  Pipe out;
  Pipe err;
  Pipe file;
};

TEST_F(LogSinksTest, ErrorsGoToStandardErrorOthersToStandardOutputAllToTheFileUncoloured) {
  LOCKWREN_LOG_INFO(kTargetStorage, "Saving vault to: ", "\"/h/vault.enc\"");
  LOCKWREN_LOG_ERROR(kTargetStorage, "Failed to save vault: ", "Is a directory (os error ", 21,
                     ")");
  LOCKWREN_LOG_WARN(kTargetRoot, "careful");

  EXPECT_EQ(out.take(), "09:41:07 " + std::string(kBlueInfo) +
                            "Saving vault to: \"/h/vault.enc\"\n" + "09:41:07 " +
                            std::string(kYellowWarn) + "careful\n");
  EXPECT_EQ(err.take(), "09:41:07 " + std::string(kRedError) +
                            "Failed to save vault: Is a directory (os error 21)\n");
  EXPECT_EQ(file.take(),
            "09:41:07 [INFO] Saving vault to: \"/h/vault.enc\"\n"
            "09:41:07 [ERROR] Failed to save vault: Is a directory (os error 21)\n"
            "09:41:07 [WARN] careful\n");
}

int g_formatted = 0;
std::string counted(std::string_view text) {
  ++g_formatted;
  return std::string(text);
}

TEST_F(LogSinksTest, DebugAndTraceAreNeitherWrittenNorFormatted) {
  g_formatted = 0;
  LOCKWREN_LOG_DEBUG(kTargetCrypto, counted("debug"));
  LOCKWREN_LOG(Level::Trace, kTargetCrypto, counted("trace"));
  write(Level::Debug, kTargetCrypto, "debug written directly");
  write(Level::Trace, kTargetCrypto, "trace written directly");

  EXPECT_EQ(g_formatted, 0);
  EXPECT_THAT(out.take(), IsEmpty());
  EXPECT_THAT(err.take(), IsEmpty());
  EXPECT_THAT(file.take(), IsEmpty());

  LOCKWREN_LOG_INFO(kTargetCrypto, counted("info"));
  EXPECT_EQ(g_formatted, 1);
}

TEST(LogOff, RecordsBeforeTheLogIsOnAreDroppedUnformatted) {
  uninstall_for_test();
  g_formatted = 0;

  LOCKWREN_LOG_ERROR(kTargetRoot, counted("lost"));
  LOCKWREN_LOG_INFO(kTargetRoot, counted("lost"));
  write(Level::Error, kTargetRoot, "lost as well");

  EXPECT_FALSE(enabled(Level::Error));
  EXPECT_EQ(g_formatted, 0);
}

// init_logging works once per process, so each run happens in a child of its own whose standard
// output and standard error are pipes.
class InitLoggingTest : public ::testing::Test {
 protected:
  struct Run {
    std::string answer;  // whether the log was on in the child
    std::string out;
    std::string err;
  };

  Run run(const std::optional<std::string>& term, const std::optional<std::string>& no_color) {
    Pipe out;
    Pipe err;
    const std::string answer = testing::run_in_child([&] {
      if (::dup2(out.write_end(), STDOUT_FILENO) < 0 ||
          ::dup2(err.write_end(), STDERR_FILENO) < 0) {
        return std::string("setup");
      }
      testing::set_env("TERM", term);
      testing::set_env("NO_COLOR", no_color);
      init_logging();
      init_logging();  // refused: one start-up line only
      LOCKWREN_LOG_INFO(kTargetRoot, "info after start");
      LOCKWREN_LOG_ERROR(kTargetRoot, "error after start");
      return std::string(enabled(Level::Info) ? "on" : "off");
    });
    return {answer, out.take(), err.take()};
  }

  std::vector<std::string> file_lines() const {
    std::ifstream in(log_file, std::ios::binary);
    return testing::split_lines(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }

  testing::TempHome home;
  fs::path log_file = home.log_dir() / "lockwren.log";
};

bool starts_with_clock(std::string_view line) {
  if (line.size() < 9 || line[2] != ':' || line[5] != ':' || line[8] != ' ') return false;
  for (const std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  }
  return true;
}

TEST_F(InitLoggingTest, StartUpLineOpensTheFileAndLaterRunsAppend) {
  struct Case {
    std::optional<std::string> term;
    std::optional<std::string> no_color;
    bool coloured;
  };
  const Case cases[] = {
      {"xterm", std::nullopt, true},
      {std::nullopt, std::nullopt, false},
      {"dumb", std::nullopt, false},
      {"xterm", "1", false},
  };
  const std::string startup = "Lockwren started! Log file: \"" + log_file.native() + "\"";
  std::vector<std::string> earlier;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term.value_or("TERM unset") + " / " + c.no_color.value_or("NO_COLOR unset"));
    const Run output = run(c.term, c.no_color);
    EXPECT_EQ(output.answer, "on");

    const std::vector<std::string> lines = file_lines();
    ASSERT_EQ(lines.size(), earlier.size() + 3);
    EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), lines.begin()));  // nothing lost
    const std::vector<std::string> added(lines.begin() + static_cast<long>(earlier.size()),
                                         lines.end());
    for (const std::string& line : added) EXPECT_TRUE(starts_with_clock(line)) << line;
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].substr(9), "[INFO] " + startup);
    EXPECT_EQ(added[1].substr(9), "[INFO] info after start");
    EXPECT_EQ(added[2].substr(9), "[ERROR] error after start");

    const std::string info_tag = c.coloured ? std::string(kBlueInfo) : "[INFO] ";
    const std::string error_tag = c.coloured ? std::string(kRedError) : "[ERROR] ";
    EXPECT_EQ(output.out, added[0].substr(0, 9) + info_tag + startup + "\n" +
                              added[1].substr(0, 9) + info_tag + "info after start\n");
    EXPECT_EQ(output.err, added[2].substr(0, 9) + error_tag + "error after start\n");
    earlier = lines;
  }
}

TEST_F(InitLoggingTest, LogFileThatIsADirectoryMeansNoOutputAnywhere) {
  fs::create_directories(log_file);

  const Run output = run("xterm", std::nullopt);

  EXPECT_EQ(output.answer, "off");
  EXPECT_THAT(output.out, IsEmpty());
  EXPECT_THAT(output.err, IsEmpty());
  EXPECT_TRUE(fs::is_directory(log_file));
  EXPECT_TRUE(fs::is_empty(log_file));
}

TEST(LogPath, IsTheLogFileBelowHomeInDisplayForm) {
  const testing::TempHome home;
  testing::LogCapture log;
  const fs::path log_dir = home.log_dir();

  const std::string path = get_log_path();

  EXPECT_EQ(path, (log_dir / "lockwren.log").native());
  EXPECT_TRUE(fs::is_directory(log_dir));
  EXPECT_FALSE(fs::exists(log_dir / "lockwren.log"));
  EXPECT_THAT(log.lines(), ElementsAre(testing::info_line("Log path: " + path)));
}

TEST_F(InitLoggingTest, NewLogFileIsOwnerOnly) {
  const mode_t saved = ::umask(022);
  const Run output = run(std::nullopt, std::nullopt);
  ::umask(saved);

  EXPECT_EQ(output.answer, "on");
  EXPECT_EQ(fs::status(log_file).permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(log_file.parent_path()).permissions(), fs::perms(0700));
}

// A link in the log file's place, to anything, is not written through.
TEST_F(InitLoggingTest, LogFileThatIsASymbolicLinkIsNotFollowed) {
  const fs::path target = home.outside() / "elsewhere";
  std::ofstream(target) << "someone else's file\n";
  fs::create_directories(log_file.parent_path());
  fs::create_symlink(target, log_file);

  const Run output = run(std::nullopt, std::nullopt);

  EXPECT_EQ(output.answer, "off");
  EXPECT_THAT(output.out, IsEmpty());
  EXPECT_THAT(output.err, IsEmpty());
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "someone else's file\n");
}

}  // namespace
}  // namespace lockwren::log
