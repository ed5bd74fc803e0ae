// Placeholder until the file store lands.
#include "storage/vault_file_store.h"

#include "main/log.h"

namespace lockwren::storage {
std::filesystem::path get_vault_dir() { return "."; }
bool vault_exists() { return false; }
Result<std::string> load_vault() { return Error{"not implemented"}; }
Status save_vault(std::string_view) { return Error{"not implemented"}; }
std::string get_log_path() { return (log::get_log_dir() / "lockwren.log").string(); }
}  // namespace lockwren::storage
