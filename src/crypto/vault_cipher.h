// encrypt_data / decrypt_data: AES-256-GCM under the master key text, nonce || ciphertext || tag,
// as padded standard Base64.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::crypto {

Result<std::string> encrypt_data(std::string_view data, std::string_view key);
// encrypt_data's work without its "encrypt_data called" record, for a command that encrypts on
// its way to something else (seal_vault).
Result<std::string> encrypt_text(std::string_view data, std::string_view key);
Result<std::string> decrypt_data(std::string_view encrypted_data, std::string_view key);

}  // namespace lockwren::crypto
