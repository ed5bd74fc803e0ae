#include "main/app.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "core/core_dumps.h"
#include "core/log.h"
#include "core/panic.h"
#include "main/app_context.h"
#include "main/command_table.h"
#include "main/memory_tuning.h"
#include "platform/shell.h"
#include "web/app_page.h"
#include "web/bridge_endpoint.h"
#include "web/content_serving.h"

namespace lockwren {

int run() {
  install_panic_hook();
  // A closed terminal must not end the program; the log ignores failed writes.
  std::signal(SIGPIPE, SIG_IGN);
  if (const std::string failure = forbid_core_dumps(); !failure.empty()) {
    std::fprintf(stderr, "Lockwren: core dumps could not be turned off: %s\n", failure.c_str());
  }
  // Everything the program and its web processes create is its owner's alone: WebKit's network
  // process inherits this mask and writes an export of clear-text passwords with it.
  ::umask(077);

  platform::Hooks hooks;
  hooks.setup = [] { log::init_logging(); };
  hooks.message = [endpoint = std::make_shared<web::BridgeEndpoint>(dispatch, answer_may_be_kept)](
                      std::string_view page_url, std::string_view message) {
    return endpoint->answer(page_url, message);
  };
  hooks.content = [](std::string_view url) { return serve_content(embedded_content(), url); };
  hooks.navigation = web::decide_navigation;

  platform::AppContext context;
  try {
    context = make_app_context();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Lockwren: the application context could not be created: %s\n", e.what());
    return kPanicExitStatus;
  }

  keep_large_buffers();
  try {
    return platform::run_application(context, hooks);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Lockwren: error while running the application: %s\n", e.what());
    return kPanicExitStatus;
  }
}

}  // namespace lockwren
