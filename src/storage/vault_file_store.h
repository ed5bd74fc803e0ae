// The vault file store: finds, tests, reads and replaces the vault file, and reports where the log
// file lies. These are the bodies of the commands vault_exists, load_vault, save_vault and
// get_log_path; they log under the target lockwren::storage.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "main/result.h"

namespace lockwren::storage {

// The vault directory below the home directory (or "."), created with its parents if missing.
std::filesystem::path get_vault_dir();

bool vault_exists();
Result<std::string> load_vault();
Status save_vault(std::string_view data);
std::string get_log_path();

}  // namespace lockwren::storage
