// The hashes a KDBX file is checked and keyed with (OpenSSL's one-shot functions).
#pragma once

#include <string>
#include <string_view>

namespace lockwren::format {

std::string sha256(std::string_view bytes);
std::string sha512(std::string_view bytes);
std::string hmac_sha256(std::string_view key, std::string_view bytes);

// Compares in time that does not depend on where the first difference is.
bool same_bytes(std::string_view a, std::string_view b);

}  // namespace lockwren::format
