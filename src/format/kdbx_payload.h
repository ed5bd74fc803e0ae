// The payload's cipher (AES-256-CBC with PKCS#7 padding, or ChaCha20) and its GZip layer.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/result.h"
#include "crypto/secret_string.h"
#include "format/kdbx_header.h"

namespace lockwren::format {

// The most bytes a payload may inflate to: far beyond any real database of 32 MiB.
inline constexpr std::size_t kMaxInflatedSize = 256u * 1024 * 1024;

Result<crypto::SecretString> decrypt_payload(Cipher cipher, std::string_view key,
                                             std::string_view iv, std::string_view ciphertext);

// Fails on a damaged stream and on one that inflates past `limit` bytes.
Result<crypto::SecretString> gunzip(std::string_view compressed,
                                    std::size_t limit = kMaxInflatedSize);

}  // namespace lockwren::format
