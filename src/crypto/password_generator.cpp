#include "crypto/password_generator.h"

#include "core/log.h"
#include "crypto/character_pool.h"
#include "crypto/thread_generator.h"

namespace lockwren::crypto {
namespace {

// The whole result is reserved before the first draw; without a bound a stray length could ask
// for up to 2^64 bytes.
constexpr std::uint64_t kMaxLength = 1048576;

}  // namespace

Result<std::string> generate_password(std::uint64_t length, bool use_uppercase, bool use_numbers,
                                      bool use_symbols) {
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "generate_password called: length=", length);
  if (length > kMaxLength) {
    const Error error{"length must not exceed " + std::to_string(kMaxLength)};
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to generate password: ", error.text);
    return error;
  }
  const std::string pool = character_pool(use_uppercase, use_numbers, use_symbols);
  const auto pool_size = static_cast<std::uint32_t>(pool.size());
  ChaCha12Generator& generator = thread_generator();
  std::string password;
  password.reserve(static_cast<std::size_t>(length));
  for (std::uint64_t i = 0; i < length; ++i) password.push_back(pool[generator.below(pool_size)]);
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "Password generated");
  return password;
}

}  // namespace lockwren::crypto
