// The rules for a salt text that the caller hands in (the PHC string format's salt field).
#pragma once

#include <string_view>

#include "core/result.h"

namespace lockwren::crypto {

// Accepts 4 to 64 bytes of A-Z, a-z, 0-9, "+", "/", "." and "-"; the length is tested first.
// Errors: "salt invalid: value to short", "salt invalid: value to long" and
// "salt invalid: contains invalid character: 'C'" naming the first bad character.
Status check_salt_text(std::string_view text);

}  // namespace lockwren::crypto
