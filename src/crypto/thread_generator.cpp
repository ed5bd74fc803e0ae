#include "crypto/thread_generator.h"

#include "crypto/os_random.h"

namespace lockwren::crypto {

ChaCha12Generator& thread_generator() {
  thread_local ChaCha12Generator generator(
      [](std::uint8_t* seed, std::size_t size) { fill_os_random(seed, size); });
  return generator;
}

}  // namespace lockwren::crypto
