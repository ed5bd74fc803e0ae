// A vault document given as its changes against the text the native side holds: what a save of a
// large vault sends instead of the whole text (seal_vault_changes).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "crypto/secret_string.h"

namespace lockwren {

// The one error of changes that do not fit the held text: the page then sends the whole text.
inline constexpr const char* kChangesDoNotFit = "document changes do not fit the held document";

// `changes` is a JSON array whose items are either [from, count], the `count` bytes of `held` from
// byte `from`, or a string, written as it is. The text they make must be `length` bytes of UTF-8.
// Anything else (not such an array, a run outside `held`, another length, a run that cuts a
// character) fails with kChangesDoNotFit, the reason in the log, no text in it.
Result<crypto::SecretString> apply_document_changes(std::string_view held, std::string_view changes,
                                                    std::uint64_t length);

}  // namespace lockwren
