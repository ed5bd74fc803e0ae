/*
 * Applies two process-wide limits in turn and stops at the first refusal, so an error about the
 * first means the second was not tried.
 */
#include "core/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace lockwren {

std::string forbid_core_dumps() {
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) {
    return "RLIMIT_CORE: " + std::system_category().message(errno);
  }
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    return "PR_SET_DUMPABLE: " + std::system_category().message(errno);
  }
  return {};
}

}  // namespace lockwren
