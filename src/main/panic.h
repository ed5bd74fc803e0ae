// Unrecoverable internal errors ("panics"): how they are raised, described and reported.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lockwren {

// An internal error that carries the place where it was raised.
class Panic : public std::runtime_error {
 public:
  Panic(const std::string& message, const std::source_location& where)
      : std::runtime_error(message), where_(where) {}
  const std::source_location& where() const { return where_; }

 private:
  std::source_location where_;
};

[[noreturn]] void panic(const std::string& message,
                        const std::source_location& where = std::source_location::current());

// "panicked at FILE:LINE:COL:" then a line feed and the message.
std::string panic_description(std::string_view message, const std::source_location& where);

// Writes one Error record "PANIC: " + the description under the target lockwren, if the log is
// open; writes nothing anywhere else.
void report_panic(std::string_view message, const std::source_location& where);

// Replaces the runtime's report for exceptions that nothing catches: the panic is logged and the
// process ends with status 101, without a word on standard error.
void install_panic_hook();

inline constexpr int kPanicExitStatus = 101;

}  // namespace lockwren
