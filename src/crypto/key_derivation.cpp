#include "crypto/key_derivation.h"

#include <argon2.h>
#include <sys/mman.h>

#include <array>
#include <cstdint>

#include "core/log.h"
#include "crypto/base64.h"
#include "crypto/os_random.h"
#include "crypto/salt_text.h"
#include "crypto/secret_string.h"

namespace lockwren::crypto {
namespace {

// Fixed for good: every vault's key depends on them, and they are stored nowhere.
constexpr std::uint32_t kIterations = 2;
constexpr std::uint32_t kMemoryKiB = 19456;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNewSaltSize = 16;
constexpr std::size_t kMinSaltSize = 8;
constexpr std::uint64_t kMaxPasswordSize = 0xFFFFFFFF;

std::string new_salt_text() {
  std::array<std::uint8_t, kNewSaltSize> salt{};
  fill_os_random(salt.data(), salt.size());
  return base64::encode_unpadded(
      std::string_view(reinterpret_cast<const char*>(salt.data()), salt.size()));
}

// Argon2's working memory comes straight from the kernel, already zero-filled, and goes straight
// back when the call ends. Through malloc, the allocator would raise its mmap threshold after the
// first call and keep the 19 MiB resident for the rest of the process.
int map_working_memory(std::uint8_t** memory, std::size_t size) {
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  *memory = pages == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(pages);
  return *memory == nullptr ? ARGON2_MEMORY_ALLOCATION_ERROR : ARGON2_OK;
}

void unmap_working_memory(std::uint8_t* memory, std::size_t size) { munmap(memory, size); }

// The Argon2id tag of `password` and `salt` with the fixed parameters, written to `key`.
bool hash(std::string_view password, const std::string& salt, SecretString& key) {
  argon2_context context{};
  context.out = key.data();
  context.outlen = static_cast<std::uint32_t>(key.size());
  // Only read: the flag that would let Argon2 wipe the password is not set.
  context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = reinterpret_cast<std::uint8_t*>(const_cast<char*>(salt.data()));
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.t_cost = kIterations;
  context.m_cost = kMemoryKiB;
  context.lanes = kLanes;
  context.threads = kLanes;
  context.version = ARGON2_VERSION_13;
  context.allocate_cbk = &map_working_memory;
  context.free_cbk = &unmap_working_memory;
  context.flags = ARGON2_DEFAULT_FLAGS;
  return argon2_ctx(&context, Argon2_id) == ARGON2_OK;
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
