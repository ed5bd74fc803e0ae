// Captures the diagnostic log for one test, in an anonymous file with the clock fixed at midnight.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "main/log.h"

namespace lockwren::testing {

class MemoryLogCapture {
 public:
  MemoryLogCapture() : fd_(memfd_create("lockwren-test-log", MFD_CLOEXEC)) {
    log::TestSinks sinks;
    sinks.file_fd = fd_;
    sinks.fixed_time = 0;
    log::install_for_test(sinks);
  }
  MemoryLogCapture(const MemoryLogCapture&) = delete;
  MemoryLogCapture& operator=(const MemoryLogCapture&) = delete;
  ~MemoryLogCapture() {
    log::uninstall_for_test();
    ::close(fd_);
  }

  // The lines written since the last call, without the time: "[INFO] derive_key called".
  std::vector<std::string> take() {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    ::lseek(fd_, 0, SEEK_SET);
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(n));
    if (::ftruncate(fd_, 0) != 0) text += "(log capture could not be cleared)\n";
    ::lseek(fd_, 0, SEEK_SET);

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      constexpr std::string_view kClock = "00:00:00 ";
      if (line.starts_with(kClock)) line.erase(0, kClock.size());
      lines.push_back(std::move(line));
    }
    return lines;
  }

 private:
  int fd_;
};

}  // namespace lockwren::testing
