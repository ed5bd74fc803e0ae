// seal_vault: the document's clear text encrypted as encrypt_data encrypts it and written, with
// the key's salt, as the vault file, in one command, so that the ciphertext never crosses to the
// page and back.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren {

// The vault file's text as the page's serializeEnvelope writes it (JSON.stringify of
// {salt, encryptedData}): the salt as a JSON string, the members in that order, no spaces.
std::string vault_envelope(std::string_view salt, std::string_view encrypted_data);

// Encrypts `document_text` under `key` and saves the envelope through storage::save_vault, with
// its log records and errors. A key that cannot be used fails as encrypt_data fails, and the file
// stays as it was.
Status seal_vault(std::string_view document_text, std::string_view key, std::string_view salt);

}  // namespace lockwren
