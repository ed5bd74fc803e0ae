// AES-256-GCM with a 96-bit nonce, a 128-bit tag and no associated data, through OpenSSL's EVP
// interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lockwren::crypto::aes_gcm {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

// The most that one key and nonce may encrypt: 2^39 - 256 bits (SP 800-38D).
inline constexpr std::uint64_t kMaxPlaintext = (std::uint64_t{1} << 36) - 32;

using Key = std::span<const std::uint8_t, kKeySize>;
using Nonce = std::span<const std::uint8_t, kNonceSize>;

// Encrypts `plaintext` and writes the ciphertext and then the tag to `out`, which has room for
// plaintext.size() + kTagSize bytes. False when the cipher refuses (too long, or OpenSSL failed).
bool seal(Key key, Nonce nonce, std::string_view plaintext, std::uint8_t* out);

// Verifies and decrypts `size` bytes at `sealed` (ciphertext, then the tag) in place: on success
// the first size - kTagSize bytes hold the plaintext. The plaintext exists only in the caller's
// buffer until the tag has been checked; on failure, a too short input included, all `size`
// bytes are wiped.
bool open_in_place(Key key, Nonce nonce, std::uint8_t* sealed, std::size_t size);

}  // namespace lockwren::crypto::aes_gcm
