// Test surroundings for code that touches the home directory or the process itself: a temporary
// HOME, environment variables, pipes, and running a body in a forked child.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lockwren::testing {

// Everything that can be read from `fd` now, without waiting (the descriptor is non-blocking).
inline std::string drain(int fd) {
  std::string out;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;
    }
  }
}

inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A pipe whose read end never blocks. Enough for the few lines a test writes (64 KiB).
class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) std::abort();
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    ::close(fds_[0]);
    close_write_end();
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_write_end() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  std::string take() const { return drain(fds_[0]); }

 private:
  int fds_[2] = {-1, -1};
};

inline void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

inline std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Sets (or, with nullopt, unsets) an environment variable while the object lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value)
      : name_(name), saved_(get_env(name)) {
    set_env(name, value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { set_env(name_, saved_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A fresh directory that serves as HOME while the object lives, with the XDG folder variables
// unset so that every place is below it; removed afterwards with everything in it. `name` is
// appended to the directory's name (it may hold any bytes but '/').
class TempHome {
 public:
  explicit TempHome(std::string_view name = "home") : saved_home_(get_env("HOME")) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lockwren-test-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    home_ = root_ / std::string(name);
    std::filesystem::create_directory(home_);
    set_env("HOME", home_.native());
    for (std::size_t i = 0; i < std::size(kXdgVariables); ++i) {
      saved_xdg_[i] = get_env(kXdgVariables[i]);
      set_env(kXdgVariables[i], std::nullopt);
    }
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome() {
    set_env("HOME", saved_home_);
    for (std::size_t i = 0; i < std::size(kXdgVariables); ++i) {
      set_env(kXdgVariables[i], saved_xdg_[i]);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::filesystem::path& path() const { return home_; }
  // A directory next to the home directory, for files that must not be below it.
  const std::filesystem::path& outside() const { return root_; }
  std::filesystem::path vault_dir() const { return home_ / ".local/share/lockwren"; }
  std::filesystem::path vault_file() const { return vault_dir() / "vault.enc"; }
  std::filesystem::path log_dir() const { return home_ / ".local/state/lockwren"; }
  // Where older Lockwrens kept the vault.
  std::filesystem::path old_vault_dir() const {
    return home_ / "Library/Application Support/Lockwren";
  }

 private:
  static constexpr const char* kXdgVariables[] = {"XDG_DATA_HOME", "XDG_STATE_HOME",
                                                  "XDG_CONFIG_HOME"};
  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_xdg_[std::size(kXdgVariables)];
  std::filesystem::path root_;
  std::filesystem::path home_;
};

// Runs `body` in a forked child and returns the text it answers. The child leaves with _exit, so
// nothing of this process (test framework, buffers, atexit handlers) runs twice. A child that
// throws or dies answers "child failed".
inline std::string run_in_child(const std::function<std::string()>& body) {
  Pipe answer;
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 0;
    try {
      const std::string text = body();
      std::string_view rest = text;
      while (!rest.empty()) {
        const ssize_t n = ::write(answer.write_end(), rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  answer.close_write_end();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string text = answer.take();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

// A user id without an entry in the user database.
inline constexpr uid_t kStrangerId = 54321;

// Inside a child only: leaves root for kStrangerId, so that file permissions count again. Does
// nothing when the process is not root to begin with. False if the switch failed.
inline bool drop_root_in_child() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kStrangerId) == 0 && ::setuid(kStrangerId) == 0;
}

}  // namespace lockwren::testing
