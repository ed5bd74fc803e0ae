// Argon2id (RFC 9106, version 0x13) with one lane and neither secret nor associated data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lockwren::crypto::argon2id {

struct Cost {
  std::uint32_t iterations;
  std::uint32_t memory_kib;
};

// The salt length that the vectorised implementation takes; every new vault's salt has it.
inline constexpr std::size_t kFastSaltSize = 16;

// Writes the tag of `password` and `salt` to `tag`, whose size is the tag length (at least 16
// bytes). Salts of kFastSaltSize bytes go to libsodium's vectorised code, others to libargon2;
// both give the same tag. The caller keeps to Argon2's limits (password shorter than 2^32 bytes,
// salt 8 bytes or longer); false when the library still refuses.
bool hash(Cost cost, std::string_view password, std::string_view salt, std::span<std::uint8_t> tag);

// The same tag from libargon2 alone, for any salt length.
bool hash_portable(Cost cost, std::string_view password, std::string_view salt,
                   std::span<std::uint8_t> tag);

// Whether libsodium could be initialised; its first call does that.
bool vectorised_available();

// The same tag from libsodium alone: a salt of exactly kFastSaltSize bytes, and
// vectorised_available().
bool hash_vectorised(Cost cost, std::string_view password, std::string_view salt,
                     std::span<std::uint8_t> tag);

}  // namespace lockwren::crypto::argon2id
