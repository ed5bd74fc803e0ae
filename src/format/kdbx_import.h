// The body of the `read_kdbx` command: a KDBX file and its credentials in, the entries as JSON
// out (kdbx_json.h). Logs under lockwren::format; no line carries anything of the file, the
// password or the key file.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::format {

// Readies the reader before its first import on any thread; call once on the main thread.
void prepare_kdbx_import();

// `file` and `key_file` are padded Base64 of the files' bytes; `key_file` is absent for none.
// A text longer than a 32 MiB file's is refused before it is decoded.
Result<nlohmann::json> import_kdbx(std::string_view file, std::string_view password,
                                   const std::optional<std::string>& key_file);

}  // namespace lockwren::format
