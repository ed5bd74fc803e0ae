#include "main/vault_sealing.h"

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "crypto/vault_cipher.h"
#include "main/held_document.h"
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

namespace {

Status encrypt_and_save(crypto::SecretString document_text, std::string_view key,
                        std::string_view salt, std::optional<std::string> hold) {
  const Result<std::string> encrypted = crypto::encrypt_text(document_text.bytes(), key);
  if (!encrypted.ok()) return Error{encrypted.error()};
  Status saved = storage::save_vault(vault_envelope(salt, encrypted.value()));
  if (saved.ok() && hold) hold_document_text(std::move(*hold), std::move(document_text));
  return saved;
}

}  // namespace

Status seal_vault(crypto::SecretString document_text, std::string_view key, std::string_view salt,
                  std::optional<std::string> hold) {
  LOCKWREN_LOG_INFO(log::kTargetRoot, "seal_vault called");
  if (!hold) forget_document_text();
  return encrypt_and_save(std::move(document_text), key, salt, std::move(hold));
}

Status seal_vault_changes(std::string_view base, std::string_view changes, std::uint64_t length,
                          std::string_view key, std::string_view salt, std::string hold) {
  LOCKWREN_LOG_INFO(log::kTargetRoot, "seal_vault_changes called");
  Result<crypto::SecretString> document = document_from_changes(base, changes, length);
  if (!document.ok()) return Error{document.error()};
  return encrypt_and_save(std::move(document).value(), key, salt, std::move(hold));
}

}  // namespace lockwren
