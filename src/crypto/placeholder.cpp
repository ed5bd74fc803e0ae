// Placeholder until the crypto commands land.
#include "crypto/key_derivation.h"
#include "crypto/password_generator.h"
#include "crypto/vault_cipher.h"

namespace lockwren::crypto {
Result<std::pair<std::string, std::string>> derive_key(std::string_view,
                                                       const std::optional<std::string>&) {
  return Error{"not implemented"};
}
Result<std::string> encrypt_data(std::string_view, std::string_view) {
  return Error{"not implemented"};
}
Result<std::string> decrypt_data(std::string_view, std::string_view) {
  return Error{"not implemented"};
}
Result<std::string> generate_password(std::uint64_t, bool, bool, bool) {
  return Error{"not implemented"};
}
}  // namespace lockwren::crypto
