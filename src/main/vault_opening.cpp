#include "main/vault_opening.h"

#include <optional>
#include <string>
#include <utility>

#include "core/log.h"
#include "crypto/vault_cipher.h"
#include "storage/vault_envelope.h"
#include "storage/vault_file_store.h"

namespace lockwren {
namespace {

using nlohmann::json;

// storage::envelope_member, with a file that is not JSON logged.
Result<std::optional<std::string_view>> member_of(const std::string& file, std::string_view name,
                                                  std::string& unescaped) {
  Result<std::optional<std::string_view>> member = storage::envelope_member(file, name, unescaped);
  if (!member.ok()) {
    LOCKWREN_LOG_ERROR(log::kTargetStorage, "Failed to read the vault envelope: ", member.error());
  }
  return member;
}

}  // namespace

Result<json> read_vault_salt() {
  Result<std::string> file = storage::load_vault();
  if (!file.ok()) return Error{file.error()};
  std::string unescaped;
  Result<std::optional<std::string_view>> salt = member_of(file.value(), "salt", unescaped);
  if (!salt.ok()) return Error{salt.error()};
  if (!salt.value()) return json(nullptr);
  return json(std::string(*salt.value()));
}

Result<json> open_vault(std::string_view key) {
  Result<std::string> file = storage::reload_vault();
  if (!file.ok()) return Error{file.error()};
  std::string unescaped;
  Result<std::optional<std::string_view>> encrypted =
      member_of(file.value(), "encryptedData", unescaped);
  if (!encrypted.ok()) return Error{encrypted.error()};
  if (!encrypted.value()) {
    LOCKWREN_LOG_ERROR(log::kTargetStorage, "The vault envelope has no encryptedData text");
    return json(nullptr);
  }
  Result<std::string> document = crypto::decrypt_data(*encrypted.value(), key);
  if (!document.ok()) return json(nullptr);
  return json(std::move(document).value());
}

}  // namespace lockwren
