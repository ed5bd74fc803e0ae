// The vault file store: finds, tests, reads and replaces the vault file. These are the bodies of
// the commands vault_exists, load_vault and save_vault, and the reading of read_vault_salt and
// open_vault; they log under the target
// lockwren::storage.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::storage {

// The vault directory, places::data_dir(), created with its parents if missing.
std::filesystem::path get_vault_dir();

bool vault_exists();
Result<std::string> load_vault();
// load_vault once more, for a command that reads the file after another did (open_vault after
// read_vault_salt): the same checks and texts, logged as "Reading vault again from: ..." and
// "Failed to read vault again: ...".
Result<std::string> reload_vault();
// Refuses data larger than load_vault reads back, with kSavedVaultTooLarge, and writes nothing.
Status save_vault(std::string_view data);

// Far above any vault a person keeps, and low enough that a wrong file cannot exhaust memory.
inline constexpr std::size_t kMaxVaultFileSize = std::size_t{256} * 1024 * 1024;

inline constexpr const char* kSavedVaultTooLarge =
    "Vault data is larger than 256 MiB; the vault file was not changed";

}  // namespace lockwren::storage
