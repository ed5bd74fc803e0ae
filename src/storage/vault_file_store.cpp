#include "storage/vault_file_store.h"

#include <sys/stat.h>

#include "core/log.h"
#include "core/places.h"
#include "core/utf8.h"
#include "storage/file_io.h"

namespace lockwren::storage {
namespace {

using log::kTargetStorage;

std::filesystem::path vault_file_path() { return get_vault_dir() / "vault.enc"; }

// Whatever the path names, even a directory, counts; any failure counts as absent.
bool exists_following_links(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The whole vault file as UTF-8 text; `reading` opens the log line that names the path, and
// `failed` the one of a failure.
Result<std::string> read_vault_file(std::string_view reading, std::string_view failed) {
  const std::filesystem::path path = vault_file_path();
  LOCKWREN_LOG_INFO(kTargetStorage, reading, utf8::to_quoted(path.native()));
  if (!exists_following_links(path)) {
    LOCKWREN_LOG_INFO(kTargetStorage, "Vault file does not exist");
    return Error{"Vault does not exist"};
  }
  Result<std::string> content = read_whole_file(path, kMaxVaultFileSize);
  if (content.ok() && utf8::validate(content.value())) {
    content = Error{"stream did not contain valid UTF-8"};
  }
  if (!content.ok()) {
    LOCKWREN_LOG_ERROR(kTargetStorage, failed, content.error());
  }
  return content;
}

}  // namespace

std::filesystem::path get_vault_dir() { return places::data_dir(); }

bool vault_exists() {
  const std::filesystem::path path = vault_file_path();
  const bool exists = exists_following_links(path);
  LOCKWREN_LOG_INFO(kTargetStorage, "vault_exists: ", utf8::to_display(path.native()), " -> ",
                    exists);
  return exists;
}

Result<std::string> load_vault() {
  return read_vault_file("Loading vault from: ", "Failed to load vault: ");
}

Result<std::string> reload_vault() {
  return read_vault_file("Reading vault again from: ", "Failed to read vault again: ");
}

Status save_vault(std::string_view data) {
  const std::filesystem::path path = vault_file_path();
  LOCKWREN_LOG_INFO(kTargetStorage, "Saving vault to: ", utf8::to_quoted(path.native()));
  // A file that load_vault would refuse could never be opened again: the old one stays instead.
  Status saved = data.size() > kMaxVaultFileSize ? Status{Error{kSavedVaultTooLarge}}
                                                 : replace_file_atomically(path, data);
  if (!saved.ok()) {
    LOCKWREN_LOG_ERROR(kTargetStorage, "Failed to save vault: ", saved.error());
    return saved;
  }
  LOCKWREN_LOG_INFO(kTargetStorage, "Vault saved successfully");
  return saved;
}

}  // namespace lockwren::storage
