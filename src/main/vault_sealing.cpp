#include "main/vault_sealing.h"

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "crypto/vault_cipher.h"
#include "storage/vault_file_store.h"

namespace lockwren {

std::string vault_envelope(std::string_view salt, std::string_view encrypted_data) {
  // nlohmann writes a string's escapes as JSON.stringify does (\" \\ \b \f \n \r \t, other
  // control characters as \u00xx, everything else as it is).
  const std::string salt_text = nlohmann::json(std::string(salt)).dump();
  constexpr std::string_view kSalt = R"({"salt":)";
  constexpr std::string_view kData = R"(,"encryptedData":")";
  constexpr std::string_view kEnd = R"("})";
  std::string envelope;
  envelope.reserve(kSalt.size() + salt_text.size() + kData.size() + encrypted_data.size() +
                   kEnd.size());
  envelope.append(kSalt).append(salt_text).append(kData).append(encrypted_data).append(kEnd);
  return envelope;
}

Status seal_vault(std::string_view document_text, std::string_view key, std::string_view salt) {
  LOCKWREN_LOG_INFO(log::kTargetRoot, "seal_vault called");
  const Result<std::string> encrypted = crypto::encrypt_text(document_text, key);
  if (!encrypted.ok()) return Error{encrypted.error()};
  return storage::save_vault(vault_envelope(salt, encrypted.value()));
}

}  // namespace lockwren
