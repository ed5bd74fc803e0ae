#include "core/panic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/log.h"
#include "main/command_table.h"

namespace lockwren {
namespace {

std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

TEST(Panic, DescriptionNamesThePlaceThenTheMessageOnTheNextLine) {
  try {
    panic("vault index out of range");
  } catch (const Panic& p) {
    const std::string text = panic_description(p.what(), p.where());
    EXPECT_EQ(text.rfind("panicked at ", 0), 0u) << text;
    EXPECT_NE(text.find("panic_test.cpp:" + std::to_string(p.where().line) + ":"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with(":\nvault index out of range")) << text;
  }
}

TEST(Panic, ReportIsOneTwoLineErrorRecordOnlyWhileTheLogIsOpen) {
  int out[2], err[2], file[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  ASSERT_EQ(pipe(file), 0);

  report_panic("before the log", SourceLocation::current());  // discarded: log is off

  log::install_for_test({out[1], err[1], file[1], false, 3600 * 9 + 41 * 60 + 7});
  report_panic("boom", SourceLocation::current());
  log::uninstall_for_test();
  for (int fd : {out[1], err[1], file[1]}) close(fd);

  const std::string on_err = drain(err[0]);
  EXPECT_EQ(drain(out[0]), "");
  EXPECT_EQ(drain(file[0]), on_err);
  EXPECT_EQ(on_err.rfind("09:41:07 [ERROR] PANIC: panicked at ", 0), 0u) << on_err;
  EXPECT_TRUE(on_err.ends_with(":\nboom\n")) << on_err;
  for (int fd : {out[0], err[0], file[0]}) close(fd);
}

}  // namespace
}  // namespace lockwren
