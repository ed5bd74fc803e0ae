// From the user's credentials to the keys of one KDBX file: the key file's 32 bytes, the
// composite key, the key derivation (AES-KDF, Argon2d, Argon2id) and the keys it gives.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "crypto/secret_string.h"
#include "format/kdbx_header.h"

namespace lockwren::format {

// The 32 bytes a key file contributes: the key of an XML key file (version 1.0, Base64; version
// 2.0, hex with its hash checked), a 32-byte file as it is, a file of 64 hex digits decoded, and
// the SHA-256 of any other file.
Result<crypto::SecretString> key_file_key(std::string_view file);

struct FileKeys {
  crypto::SecretString cipher;  // the payload cipher's key
  crypto::SecretString hmac;    // KDBX 4: the base of the block and header HMAC keys
};

// The password counts unless it is empty and a key file is given. `key_file` is the whole key
// file, or empty for none.
Result<FileKeys> derive_file_keys(const KdbxHeader& header, std::string_view password,
                                  std::string_view key_file);

}  // namespace lockwren::format
