// Opening a private key in OpenSSH's own encrypted format (bcrypt_pbkdf and a cipher), which
// OpenSSL cannot: libssh reads it with the passphrase and writes it back unencrypted.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::agent {

// The same key as an unencrypted OpenSSH private key text; fails with kWrongPassphrase when
// the passphrase does not open it.
Result<std::string> decrypt_openssh_key(std::string_view text, const std::string& passphrase);

}  // namespace lockwren::agent
