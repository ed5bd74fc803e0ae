// The block streams a KDBX payload is cut into, each block checked before it is used: KDBX 3.1's
// hashed blocks (SHA-256 of each block) and KDBX 4's HMAC blocks (HMAC-SHA-256 under a key of
// each block's index).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "crypto/secret_string.h"

namespace lockwren::format {

// The HMAC key of block `index` (UINT64_MAX: the header's) from the file's 64-byte HMAC base key.
crypto::SecretString block_hmac_key(std::string_view hmac_base, std::uint64_t index);

// The joined data of a KDBX 3.1 hashed block stream (the decrypted payload after its start
// bytes); fails when a block's hash or index is wrong or the stream ends without its last block.
Result<crypto::SecretString> read_hashed_blocks(std::string_view stream);

// The joined data of a KDBX 4 HMAC block stream (the ciphertext); fails on any wrong HMAC.
Result<std::string> read_hmac_blocks(std::string_view stream, std::string_view hmac_base);

}  // namespace lockwren::format
