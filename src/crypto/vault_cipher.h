// encrypt_data / decrypt_data: AES-256-GCM under the master key text, nonce || ciphertext || tag,
// as padded standard Base64.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::crypto {

Result<std::string> encrypt_data(std::string_view data, std::string_view key);
Result<std::string> decrypt_data(std::string_view encrypted_data, std::string_view key);

}  // namespace lockwren::crypto
