#include "crypto/os_random.h"

#include <sys/random.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/panic.h"

namespace lockwren::crypto {

void fill_os_random(void* out, std::size_t size) {
  auto* cursor = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t got = ::getrandom(cursor, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Thrown directly rather than through panic(): that function lives in the command library,
      // which links this one. The command table reports a Panic however it was raised.
      throw Panic("the operating system's random source failed: " +
                      std::error_code(error, std::generic_category()).message() + " (os error " +
                      std::to_string(error) + ")",
                  SourceLocation::current());
    }
    cursor += got;
    size -= static_cast<std::size_t>(got);
  }
}

}  // namespace lockwren::crypto
