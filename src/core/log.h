// The diagnostic log: one process-wide facility with a terminal sink and an appending file sink.
//
// Records below the admitted level cost one comparison: use the LOCKWREN_LOG_* macros so that a
// message is only built when it will be written.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

namespace lockwren::log {

enum class Level : int { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

inline constexpr std::string_view kTargetRoot = "lockwren";
inline constexpr std::string_view kTargetStorage = "lockwren::storage";
inline constexpr std::string_view kTargetCrypto = "lockwren::crypto";

namespace detail {
extern std::atomic<int> max_level;
}

inline bool enabled(Level level) {
  return static_cast<int>(level) <= detail::max_level.load(std::memory_order_relaxed);
}

// Hands one record to the installed sinks. Never fails from the caller's point of view.
void write(Level level, std::string_view target, std::string_view message);

// One log line: "HH:MM:SS [LEVEL] message\n" with the time of day in UTC. With `colour`, the level
// tag and the blank after it are wrapped in ANSI colour sequences.
std::string format_line(Level level, std::time_t now, std::string_view message, bool colour);

// Whether the terminal sink colours its tags, given the values of TERM and NO_COLOR (null: unset).
bool colour_wanted(const char* term, const char* no_color);

// The log directory, places::state_dir(), created on each call; failures ignored.
std::filesystem::path get_log_dir();

// The body of the get_log_path command: the log file's full path in display form (bytes that are
// not UTF-8 replaced), logged as "Log path: " under the storage target.
std::string get_log_path();

struct Options {
  bool terminal = true;  // install the terminal sink (the developer tool runs without it)
};

// Opens the log file and installs the sinks, then writes the start-up line. Does nothing at all
// when the file cannot be opened. Only the first successful call in a process has any effect.
void init_logging(const Options& options = {});

// Test support: a logger whose sinks write to the given descriptors, with a fixed clock.
struct TestSinks {
  int out_fd = -1;
  int err_fd = -1;
  int file_fd = -1;
  bool colour = false;
  std::time_t fixed_time = -1;  // -1: the real clock
};
void install_for_test(const TestSinks& sinks);
void uninstall_for_test();

template <class T>
void append_piece(std::string& out, const T& piece) {
  if constexpr (std::is_same_v<T, bool>) {
    out.append(piece ? "true" : "false");
  } else if constexpr (std::is_integral_v<T>) {
    out.append(std::to_string(piece));
  } else {
    out.append(std::string_view(piece));
  }
}

template <class... Pieces>
std::string concat(const Pieces&... pieces) {
  std::string out;
  (append_piece(out, pieces), ...);
  return out;
}

}  // namespace lockwren::log

#define LOCKWREN_LOG(level, target, ...)                                               \
  do {                                                                                 \
    if (::lockwren::log::enabled(level)) {                                             \
      ::lockwren::log::write((level), (target), ::lockwren::log::concat(__VA_ARGS__)); \
    }                                                                                  \
  } while (false)

#define LOCKWREN_LOG_ERROR(target, ...) \
  LOCKWREN_LOG(::lockwren::log::Level::Error, target, __VA_ARGS__)
#define LOCKWREN_LOG_WARN(target, ...) \
  LOCKWREN_LOG(::lockwren::log::Level::Warn, target, __VA_ARGS__)
#define LOCKWREN_LOG_INFO(target, ...) \
  LOCKWREN_LOG(::lockwren::log::Level::Info, target, __VA_ARGS__)
#define LOCKWREN_LOG_DEBUG(target, ...) \
  LOCKWREN_LOG(::lockwren::log::Level::Debug, target, __VA_ARGS__)
