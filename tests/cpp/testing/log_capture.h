// Captures the diagnostic log for one test, with the clock fixed.
#pragma once

#include <fcntl.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "testing/test_env.h"

namespace lockwren::testing {

// 09:41:07 UTC on 2 January 1970: a date other than the epoch, to show that lines carry none.
inline constexpr std::time_t kFixedTime = 86400 + 9 * 3600 + 41 * 60 + 7;
inline constexpr std::string_view kFixedClock = "09:41:07 ";

inline std::string info_line(std::string_view message) {
  return std::string(kFixedClock) + "[INFO] " + std::string(message);
}
inline std::string error_line(std::string_view message) {
  return std::string(kFixedClock) + "[ERROR] " + std::string(message);
}

// Installs a log whose file sink writes into a pipe of 1 MiB (a pipe, not a file, so that a test
// may limit the size of the files it writes); the terminal sink is left out. Removes the log
// again on destruction.
class LogCapture {
 public:
  LogCapture() {
    ::fcntl(pipe_.write_end(), F_SETPIPE_SZ, 1 << 20);
    log::install_for_test({.file_fd = pipe_.write_end(), .fixed_time = kFixedTime});
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture() { log::uninstall_for_test(); }

  // The lines written since the last call: "09:41:07 [INFO] derive_key called".
  std::vector<std::string> lines() { return split_lines(pipe_.take()); }

  // The same without the time: "[INFO] derive_key called".
  std::vector<std::string> lines_without_time() {
    std::vector<std::string> found = lines();
    for (std::string& line : found) {
      if (line.starts_with(kFixedClock)) line.erase(0, kFixedClock.size());
    }
    return found;
  }

 private:
  Pipe pipe_;
};

}  // namespace lockwren::testing
