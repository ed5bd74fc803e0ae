// The vault file's text is its envelope, a JSON object {"salt": ..., "encryptedData": ...}. Its
// members are read here as the page's JSON.parse would read them, without a copy of the large
// encrypted text in the usual case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::storage {

inline constexpr const char* kEnvelopeNotJson = "Vault file is not JSON";

// The text of the top-level member `name` of the envelope `text`: a view into `text`, or into
// `unescaped` when the text has to be unescaped. Nothing when the envelope is not an object, has
// no such member, or its value is not a string; the last of several members of the name counts.
// Fails with kEnvelopeNotJson when `text` is not one JSON value.
Result<std::optional<std::string_view>> envelope_member(std::string_view text,
                                                        std::string_view name,
                                                        std::string& unescaped);

}  // namespace lockwren::storage
