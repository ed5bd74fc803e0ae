// derive_key: Argon2id (m = 19456 KiB, t = 2, p = 1, 32-byte tag) over the master password.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace lockwren::crypto {

// Answers [master key text, salt text]. Without a salt a fresh 16-byte salt is drawn.
Result<std::pair<std::string, std::string>> derive_key(std::string_view password,
                                                       const std::optional<std::string>& salt);

}  // namespace lockwren::crypto
