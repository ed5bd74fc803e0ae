// Strict Base64 with the standard alphabet (RFC 4648, section 4).
//
// Two forms: padded, for the master key text and the encrypted-data text, and unpadded canonical,
// for salt texts. Decoding skips nothing and accepts exactly one spelling of every byte string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::crypto::base64 {

std::string encode_padded(std::string_view bytes);
std::string encode_unpadded(std::string_view bytes);

// The length of the padded text of `size` bytes.
std::size_t padded_length(std::size_t size);

// Encodes the last `size` bytes of `buffer` into the whole of it, which must be
// padded_length(size) long. A caller can build its bytes where their text will stand and so
// needs no second buffer.
void encode_padded_in_place(std::string& buffer, std::size_t size);

// Decodes padded Base64 into `out`. On failure `out` is wiped and left empty, and the error is
// one of "Invalid symbol B, offset O.", "Invalid input length: N",
// "Invalid last symbol B, offset O." and "Invalid padding".
Status decode_padded(std::string_view text, std::string& out);

// Decodes canonical unpadded Base64 into `out`. Any departure ("=", a character outside the
// alphabet, a lone last symbol, unused bits set) fails with "invalid Base64 encoding".
Status decode_unpadded(std::string_view text, std::string& out);

}  // namespace lockwren::crypto::base64
