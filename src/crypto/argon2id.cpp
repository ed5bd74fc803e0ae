#include "crypto/argon2id.h"

namespace lockwren::crypto::argon2id {

bool hash(Cost cost, std::string_view password, std::string_view salt,
          std::span<std::uint8_t> tag) {
  if (salt.size() == kFastSaltSize && vectorised_available()) {
    return hash_vectorised(cost, password, salt, tag);
  }
  return hash_portable(cost, password, salt, tag);
}

}  // namespace lockwren::crypto::argon2id
