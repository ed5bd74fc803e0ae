// The text of the open vault's document as the native side last sealed it, held while the vault is
// open so that a later save may send only its changes (document_changes.h). The page names each
// text it has the native side hold with a token of its own, and names the one its changes are
// against; the text is wiped at the lock and whenever another one replaces it.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "crypto/secret_string.h"

namespace lockwren {

// Holds `text` under the page's `token`, wiping the text held before. Also for a command that
// opens a vault and hands the page its document.
void hold_document_text(std::string token, crypto::SecretString text);

// Wipes the held text, if any.
void forget_document_text();

// The document that `changes` make against the text held under `base`; kChangesDoNotFit when no
// text is held under that token or the changes do not fit it.
Result<crypto::SecretString> document_from_changes(std::string_view base, std::string_view changes,
                                                   std::uint64_t length);

}  // namespace lockwren
