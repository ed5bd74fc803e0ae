#include "main/memory_tuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace lockwren {

// A save or an unlock moves the whole vault through the bridge several times over, as texts of
// megabytes. glibc would map each such buffer afresh and unmap it when freed, so every command
// paid again for faulting in every page; kept in the heap, the next command reuses them.
void keep_large_buffers() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace lockwren
