// Reads a whole KDBX 3.1 or 4.x database with its credentials: header, key derivation, checks,
// decryption, GZip, the inner stream and the XML document. Nothing of it is written anywhere.
#pragma once

#include <string_view>

#include "core/result.h"
#include "format/kdbx_entries.h"

namespace lockwren::format {

// `key_file` is the key file's content, or empty for none. Errors are the texts of
// kdbx_errors.h: a wrong password and any damage read the same.
Result<KdbxContent> read_kdbx(std::string_view file, std::string_view password,
                              std::string_view key_file);

}  // namespace lockwren::format
