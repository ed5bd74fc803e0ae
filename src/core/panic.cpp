/*
 * Raises panics as exceptions and, for whatever nothing catches, logs a last record from the
 * terminate handler before ending the process. Reporting alone only logs and returns.
 */
#include "core/panic.h"

#include <cstdlib>
#include <exception>

#include "core/log.h"

namespace lockwren {

void panic(const std::string& message, const SourceLocation& where) { throw Panic(message, where); }

std::string panic_description(std::string_view message, const SourceLocation& where) {
  return log::concat("panicked at ", where.file_name(), ":", where.line, ":", where.column, ":\n",
                     message);
}

void report_panic(std::string_view message, const SourceLocation& where) {
  LOCKWREN_LOG_ERROR(log::kTargetRoot, "PANIC: ", panic_description(message, where));
}

namespace {

[[noreturn]] void on_terminate() {
  SourceLocation where = SourceLocation::current();
  std::string message = "uncaught internal error";
  if (const std::exception_ptr current = std::current_exception()) {
    // Rethrowing reveals the type; Panic is caught before its base std::exception, or its location
    // would be lost.
    try {
      std::rethrow_exception(current);
    } catch (const Panic& p) {
      message = p.what();
      where = p.where();
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
  }
  report_panic(message, where);
  // Ends without destructors or exit handlers; a terminate handler must not return.
  std::_Exit(kPanicExitStatus);
}

}  // namespace

void install_panic_hook() { std::set_terminate(on_terminate); }

}  // namespace lockwren
