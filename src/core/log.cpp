#include "core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "core/places.h"
#include "core/utf8.h"

namespace lockwren::log {
namespace detail {
std::atomic<int> max_level{static_cast<int>(Level::Off)};
}

namespace {

constexpr std::string_view kReset = "\x1b[0m";

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
    case Level::Off:
      break;
  }
  return "OFF";
}

std::string_view level_colour(Level level) {
  switch (level) {
    case Level::Error:
      return "\x1b[31m";
    case Level::Warn:
      return "\x1b[33m";
    case Level::Info:
      return "\x1b[34m";
    case Level::Debug:
      return "\x1b[35m";
    default:
      return "\x1b[36m";
  }
}

// Writes all of `text`, ignoring failures: a lost line must never disturb the writer.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

struct Sink {
  int fd_normal = -1;  // Info and below
  int fd_error = -1;   // Error records
  bool colour = false;
  std::mutex lock;
};

struct Logger {
  std::optional<Sink> terminal;
  std::optional<Sink> file;
  std::time_t fixed_time = -1;
  bool owns_file = false;
};

std::atomic<Logger*> g_logger{nullptr};
std::once_flag g_init_once;

void emit(Sink& sink, Level level, std::time_t now, std::string_view message) {
  if (static_cast<int>(level) > static_cast<int>(Level::Info)) return;
  const std::string line = format_line(level, now, message, sink.colour);
  std::lock_guard guard(sink.lock);
  write_all(level == Level::Error ? sink.fd_error : sink.fd_normal, line);
}

}  // namespace

std::string format_line(Level level, std::time_t now, std::string_view message, bool colour) {
  std::tm parts{};
  gmtime_r(&now, &parts);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d ", parts.tm_hour, parts.tm_min, parts.tm_sec);
  std::string line(clock);
  line.reserve(line.size() + message.size() + 24);
  if (colour) {
    line.append(kReset).append(level_colour(level));
  }
  line.append("[").append(level_name(level)).append("] ");
  if (colour) line.append(kReset);
  line.append(message);
  line.push_back('\n');
  return line;
}

bool colour_wanted(const char* term, const char* no_color) {
  return term != nullptr && std::string_view(term) != "dumb" && no_color == nullptr;
}

void write(Level level, std::string_view target, std::string_view message) {
  (void)target;  // travels with the record but is never shown
  if (!enabled(level)) return;
  Logger* logger = g_logger.load(std::memory_order_acquire);
  if (logger == nullptr) return;
  const std::time_t now = logger->fixed_time >= 0 ? logger->fixed_time : std::time(nullptr);
  if (logger->terminal) emit(*logger->terminal, level, now, message);
  if (logger->file) emit(*logger->file, level, now, message);
}

std::filesystem::path get_log_dir() { return places::state_dir(); }

namespace {
std::filesystem::path log_file_path() { return get_log_dir() / "lockwren.log"; }
}  // namespace

std::string get_log_path() {
  std::string path = utf8::to_display(log_file_path().native());
  LOCKWREN_LOG_INFO(kTargetStorage, "Log path: ", path);
  return path;
}

void init_logging(const Options& options) {
  std::call_once(g_init_once, [&] {
    if (g_logger.load() != nullptr) return;
    const std::filesystem::path path = log_file_path();
    // Owner-only, and never through a link that someone put in its place.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    auto* logger = new Logger();  // lives as long as the process
    if (options.terminal) {
      logger->terminal.emplace();
      logger->terminal->fd_normal = STDOUT_FILENO;
      logger->terminal->fd_error = STDERR_FILENO;
      logger->terminal->colour = colour_wanted(std::getenv("TERM"), std::getenv("NO_COLOR"));
    }
    logger->file.emplace();
    logger->file->fd_normal = fd;
    logger->file->fd_error = fd;
    logger->owns_file = true;
    g_logger.store(logger, std::memory_order_release);
    detail::max_level.store(static_cast<int>(Level::Info), std::memory_order_release);
    LOCKWREN_LOG_INFO(kTargetRoot, "Lockwren started! Log file: ", utf8::to_quoted(path.native()));
  });
}

void install_for_test(const TestSinks& sinks) {
  auto* logger = new Logger();
  if (sinks.out_fd >= 0 || sinks.err_fd >= 0) {
    logger->terminal.emplace();
    logger->terminal->fd_normal = sinks.out_fd;
    logger->terminal->fd_error = sinks.err_fd;
    logger->terminal->colour = sinks.colour;
  }
  if (sinks.file_fd >= 0) {
    logger->file.emplace();
    logger->file->fd_normal = sinks.file_fd;
    logger->file->fd_error = sinks.file_fd;
  }
  logger->fixed_time = sinks.fixed_time;
  delete g_logger.exchange(logger);
  detail::max_level.store(static_cast<int>(Level::Info));
}

void uninstall_for_test() {
  detail::max_level.store(static_cast<int>(Level::Off));
  delete g_logger.exchange(nullptr);
}

}  // namespace lockwren::log
