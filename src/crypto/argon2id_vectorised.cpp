// Argon2id through libsodium, which picks SSSE3, AVX2 or AVX-512 code for this processor when it
// is initialised. Its interface fixes the salt at 16 bytes and one lane.
#include <sodium.h>

#include "crypto/argon2id.h"

namespace lockwren::crypto::argon2id {

static_assert(crypto_pwhash_SALTBYTES == kFastSaltSize);

// sodium_init chooses the implementations. Once per process: the static's initialisation is
// thread-safe, and sodium_init takes its own lock as well.
bool vectorised_available() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool hash_vectorised(Cost cost, std::string_view password, std::string_view salt,
                     std::span<std::uint8_t> tag) {
  if (salt.size() != kFastSaltSize || !vectorised_available()) return false;
  return crypto_pwhash(tag.data(), tag.size(), password.data(), password.size(),
                       reinterpret_cast<const unsigned char*>(salt.data()), cost.iterations,
                       std::size_t{cost.memory_kib} * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

}  // namespace lockwren::crypto::argon2id
