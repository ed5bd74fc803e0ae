// AES-256-GCM with a 96-bit nonce, a 128-bit tag and no associated data, through OpenSSL's EVP
// interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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

// Verifies and decrypts `sealed` (ciphertext, then the tag). The plaintext is built in a private
// buffer and moved to `plaintext` only once the tag has been verified; on failure the buffer is
// wiped and `plaintext` is left untouched. Input shorter than a tag fails.
bool open(Key key, Nonce nonce, std::string_view sealed, std::string& plaintext);

}  // namespace lockwren::crypto::aes_gcm
