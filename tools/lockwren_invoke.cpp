// lockwren-invoke NAME [JSON-ARGS]: runs one command through the same dispatch as the window's
// bridge. JSON-ARGS defaults to {}; "-" reads the argument object from standard input. Prints the
// JSON answer on standard output (exit 0) or the error string alone on standard error (exit 1).
// Logs to the log file only, never to the terminal.
#include <csignal>
#include <iostream>
#include <iterator>
#include <string>

#include "core/log.h"
#include "core/panic.h"
#include "main/command_table.h"

int main(int argc, char** argv) {
  lockwren::install_panic_hook();
  std::signal(SIGPIPE, SIG_IGN);
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: lockwren-invoke NAME [JSON-ARGS | -]\n";
    return 2;
  }
  std::string args = argc == 3 ? argv[2] : "{}";
  if (args == "-") {
    args.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  lockwren::log::init_logging({.terminal = false});
  const lockwren::CommandAnswer answer = lockwren::handle_call(argv[1], args);
  if (!answer.ok) {
    std::cerr << answer.error << std::flush;
    return 1;
  }
  std::cout << answer.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict) << '\n';
  return 0;
}
