// Unrecoverable internal errors ("panics"): how they are raised, described and reported.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace lockwren {

// Where a panic was raised: std::source_location where the standard library offers it, the
// compiler's builtins otherwise (clang 14 over libstdc++ 12, used for fuzzing, has no column).
struct SourceLocation {
  const char* file = "";
  unsigned line = 0;
  unsigned column = 0;

#if defined(__cpp_lib_source_location)
  static constexpr SourceLocation current(
      std::source_location here = std::source_location::current()) {
    return {here.file_name(), here.line(), here.column()};
  }
#else
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    return {file, line, 0};
  }
#endif
  const char* file_name() const { return file; }
};

// An internal error that carries the place where it was raised.
class Panic : public std::runtime_error {
 public:
  Panic(const std::string& message, const SourceLocation& where)
      : std::runtime_error(message), where_(where) {}
  const SourceLocation& where() const { return where_; }

 private:
  SourceLocation where_;
};

[[noreturn]] void panic(const std::string& message,
                        const SourceLocation& where = SourceLocation::current());

// "panicked at FILE:LINE:COL:" then a line feed and the message.
std::string panic_description(std::string_view message, const SourceLocation& where);

// Writes one Error record "PANIC: " + the description under the target lockwren, if the log is
// open; writes nothing anywhere else.
void report_panic(std::string_view message, const SourceLocation& where);

// Replaces the runtime's report for exceptions that nothing catches: the panic is logged and the
// process ends with status 101, without a word on standard error.
void install_panic_hook();

inline constexpr int kPanicExitStatus = 101;

}  // namespace lockwren
