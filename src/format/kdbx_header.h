// The outer header of a KDBX 3.1 or 4.x file: the fields that say how the payload is encrypted
// and how the key is derived. Parsing checks shape and bounds only; nothing is derived here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::format {

inline constexpr std::size_t kMaxFileSize = 32u * 1024 * 1024;

enum class Cipher { aes256_cbc, chacha20 };
enum class Kdf { aes, argon2d, argon2id };
enum class InnerStream { none, salsa20, chacha20 };

// The bounds beyond which key derivation is refused before it starts.
inline constexpr std::uint64_t kMaxArgon2Memory = 1ull << 30;  // bytes
inline constexpr std::uint64_t kMaxArgon2Iterations = 100;
inline constexpr std::uint64_t kMaxArgon2Parallelism = 64;
inline constexpr std::uint64_t kMaxAesRounds = 100'000'000;

struct KdfParameters {
  Kdf kdf = Kdf::aes;
  std::string seed;          // AES-KDF: the 32-byte key; Argon2: the salt
  std::uint64_t rounds = 0;  // AES-KDF only
  std::uint64_t iterations = 0;
  std::uint64_t memory = 0;  // bytes
  std::uint32_t parallelism = 0;
  std::uint32_t version = 0x13;
  std::string secret;      // Argon2 "K", rarely present
  std::string associated;  // Argon2 "A", rarely present
};

struct KdbxHeader {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  Cipher cipher = Cipher::aes256_cbc;
  bool gzip = false;
  std::string master_seed;
  std::string iv;
  KdfParameters kdf;
  // KDBX 3.1 only: the inner stream and the first bytes of the clear payload.
  InnerStream inner_stream = InnerStream::none;
  std::string protected_stream_key;
  std::string stream_start_bytes;
  // The header's bytes from the file's start through its end field, which the hashes cover.
  std::string_view bytes;
};

// Parses the header at the start of `file`; `bytes` points into `file`. Errors are the texts of
// kdbx_errors.h. A KDBX 4 header's SHA-256 (the 32 bytes after it) is checked here, before any
// field is refused; key parameters beyond the bounds above are refused here too, before any
// derivation.
Result<KdbxHeader> parse_header(std::string_view file);

}  // namespace lockwren::format
