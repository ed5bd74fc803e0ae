#include "main/memory_tuning.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace lockwren {
namespace {

// Set for the second start: what the environment held before, so that it is put back.
struct Variable {
  const char* name;
  const char* saved_as;
};
constexpr Variable kChanged[] = {
    {"GLIBC_TUNABLES", "LOCKWREN_SAVED_GLIBC_TUNABLES"},
    {"Malloc", "LOCKWREN_SAVED_MALLOC"},
};

void save(const Variable& variable) {
  const char* value = std::getenv(variable.name);
  ::setenv(variable.saved_as, value != nullptr ? ("=" + std::string(value)).c_str() : "-", 1);
}

void put_back(const Variable& variable) {
  const char* saved = std::getenv(variable.saved_as);
  if (saved == nullptr) return;
  if (saved[0] == '=') {
    ::setenv(variable.name, saved + 1, 1);
  } else {
    ::unsetenv(variable.name);
  }
  ::unsetenv(variable.saved_as);
}

}  // namespace

// A save or an unlock moves the whole vault through the bridge several times over, as texts of
// megabytes. glibc would map each such buffer afresh and unmap it when freed, so every command
// paid again for faulting in every page; kept in the heap, the next command reuses them.
void keep_large_buffers() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

// Each fresh buffer of megabytes is still faulted in page by page, and on some machines (virtual
// ones above all) that costs 25 ms for 6 MiB where the copy itself takes under 1 ms; huge pages
// take it under 1 ms too. glibc's heap asks for them only when its tunable says so at start, and
// WebKit's own allocator never asks, so the program starts once more with glibc's huge pages and
// with WebKit's allocations in this process served by glibc. The web processes that it starts
// get the environment as it was: theirs keep WebKit's allocator and its hardening.
void use_large_page_heap(char** argv) {
#ifdef __GLIBC__
  if (std::getenv(kChanged[0].saved_as) != nullptr) {
    for (const Variable& variable : kChanged) put_back(variable);
    return;
  }
  for (const Variable& variable : kChanged) save(variable);
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const std::string huge = "glibc.malloc.hugetlb=1";
  ::setenv("GLIBC_TUNABLES",
           tunables != nullptr && *tunables != '\0' ? (std::string(tunables) + ":" + huge).c_str()
                                                    : huge.c_str(),
           1);
  ::setenv("Malloc", "1", 1);
  ::execv("/proc/self/exe", argv);
  for (const Variable& variable : kChanged) put_back(variable);  // no second start: go on as is
#else
  (void)argv;
#endif
}

}  // namespace lockwren
