// Strict Base64 with the standard alphabet (RFC 4648, section 4).
//
// Two forms: padded, for the master key text and the encrypted-data text, and unpadded canonical,
// for salt texts. Decoding skips nothing and accepts exactly one spelling of every byte string.
#pragma once

#include <string>
#include <string_view>

#include "main/result.h"

namespace lockwren::crypto::base64 {

std::string encode_padded(std::string_view bytes);
std::string encode_unpadded(std::string_view bytes);

// Decodes padded Base64 into `out`. On failure `out` is wiped and left empty, and the error is
// one of "Invalid symbol B, offset O.", "Invalid input length: N",
// "Invalid last symbol B, offset O." and "Invalid padding".
Status decode_padded(std::string_view text, std::string& out);

// Decodes canonical unpadded Base64 into `out`. Any departure ("=", a character outside the
// alphabet, a lone last symbol, unused bits set) fails with "invalid Base64 encoding".
Status decode_unpadded(std::string_view text, std::string& out);

}  // namespace lockwren::crypto::base64
