// The bodies of the unlock's commands on the vault file, which read it natively so that neither
// the whole file nor its encrypted text crosses the bridge: read_vault_salt answers the salt that
// the key is derived with, open_vault the document under that key.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.h"

namespace lockwren {

// The envelope's `salt` text, or null when it has none or its value is not a string. Fails as
// load_vault does, and with storage::kEnvelopeNotJson for a file that is not JSON.
Result<nlohmann::json> read_vault_salt();

// The document text that the vault file's `encryptedData` decrypts to under the master key text
// `key`, as decrypt_data decrypts it; null when it does not open: the envelope has no
// `encryptedData` text, or decrypt_data fails on it (a wrong key among others). The file's own
// failures are errors, as in read_vault_salt.
Result<nlohmann::json> open_vault(std::string_view key);

}  // namespace lockwren
