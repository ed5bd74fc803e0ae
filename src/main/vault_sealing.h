// seal_vault: the document's clear text encrypted as encrypt_data encrypts it and written, with
// the key's salt, as the vault file, in one command, so that the ciphertext never crosses to the
// page and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "crypto/secret_string.h"

namespace lockwren {

// The vault file's text as the page's serializeEnvelope writes it (JSON.stringify of
// {salt, encryptedData}): the salt as a JSON string, the members in that order, no spaces.
std::string vault_envelope(std::string_view salt, std::string_view encrypted_data);

// Encrypts `document_text` under `key` and saves the envelope through storage::save_vault, with
// its log records and errors. A key that cannot be used fails as encrypt_data fails, and the file
// stays as it was. Once saved, the text is held under `hold` (held_document.h); without a `hold`
// the text held before is let go at once.
Status seal_vault(crypto::SecretString document_text, std::string_view key, std::string_view salt,
                  std::optional<std::string> hold);

// The same for the document that `changes` make against the text held under `base`
// (document_changes.h); changes that do not fit fail with kChangesDoNotFit before anything is
// encrypted or written, and the held text stays.
Status seal_vault_changes(std::string_view base, std::string_view changes, std::uint64_t length,
                          std::string_view key, std::string_view salt, std::string hold);

}  // namespace lockwren
