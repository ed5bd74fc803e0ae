#include "crypto/key_derivation.h"

#include <array>
#include <cstdint>
#include <span>

#include "core/log.h"
#include "crypto/argon2id.h"
#include "crypto/base64.h"
#include "crypto/os_random.h"
#include "crypto/salt_text.h"
#include "crypto/secret_string.h"

namespace lockwren::crypto {
namespace {

// Fixed for good: every vault's key depends on them, and they are stored nowhere.
constexpr std::uint32_t kIterations = 2;
constexpr std::uint32_t kMemoryKiB = 19456;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNewSaltSize = 16;
static_assert(kNewSaltSize == argon2id::kFastSaltSize, "new vaults take the vectorised code");
constexpr std::size_t kMinSaltSize = 8;
constexpr std::uint64_t kMaxPasswordSize = 0xFFFFFFFF;

std::string new_salt_text() {
  std::array<std::uint8_t, kNewSaltSize> salt{};
  fill_os_random(salt.data(), salt.size());
  return base64::encode_unpadded(
      std::string_view(reinterpret_cast<const char*>(salt.data()), salt.size()));
}

// The Argon2id tag of `password` and `salt` with the fixed parameters, written to `key`.
bool hash(std::string_view password, std::string_view salt, SecretString& key) {
  return argon2id::hash({kIterations, kMemoryKiB}, password, salt,
                        std::span(reinterpret_cast<std::uint8_t*>(key.data()), key.size()));
}

Error hash_failure(std::string text) {
  LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to hash password: ", text);
  return Error{std::move(text)};
}

}  // namespace

Result<std::pair<std::string, std::string>> derive_key(std::string_view password,
                                                       const std::optional<std::string>& salt) {
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "derive_key called");
  std::string salt_text;
  if (salt) {
    if (Status checked = check_salt_text(*salt); !checked) {
      LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to parse salt: ", checked.error());
      return Error{checked.error()};
    }
    salt_text = *salt;
  } else {
    salt_text = new_salt_text();
  }

  std::string salt_bytes;
  if (Status decoded = base64::decode_unpadded(salt_text, salt_bytes); !decoded) {
    return hash_failure(decoded.error());
  }
  if (password.size() > kMaxPasswordSize) return hash_failure("invalid password");
  if (salt_bytes.size() < kMinSaltSize) return hash_failure("salt invalid: value to short");

  SecretString key(kKeySize);
  if (!hash(password, salt_bytes, key)) return Error{"Failed to get hash"};
  std::string key_text = base64::encode_padded(key.bytes());
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "Key derived successfully");
  return std::pair{std::move(key_text), std::move(salt_text)};
}

}  // namespace lockwren::crypto
