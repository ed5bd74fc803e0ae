#include "main/app.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "main/app_context.h"
#include "main/command_table.h"
#include "main/core_dumps.h"
#include "main/log.h"
#include "main/panic.h"
#include "platform/shell.h"

namespace lockwren {

int run() {
  install_panic_hook();
  // A closed terminal must not end the program; the log ignores failed writes.
  std::signal(SIGPIPE, SIG_IGN);
  if (const std::string failure = forbid_core_dumps(); !failure.empty()) {
    std::fprintf(stderr, "Lockwren: core dumps could not be turned off: %s\n", failure.c_str());
  }

  platform::Hooks hooks;
  hooks.setup = [] { log::init_logging(); };
  hooks.command = [](std::string_view name, const nlohmann::json& args) {
    return dispatch(name, args);
  };

  platform::AppContext context;
  try {
    context = make_app_context();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Lockwren: the application context could not be created: %s\n", e.what());
    return kPanicExitStatus;
  }

  try {
    return platform::run_application(context, hooks);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Lockwren: error while running the application: %s\n", e.what());
    return kPanicExitStatus;
  }
}

}  // namespace lockwren
