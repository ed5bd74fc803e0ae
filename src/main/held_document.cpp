#include "main/held_document.h"

#include <mutex>
#include <utility>

#include "core/log.h"
#include "main/document_changes.h"

namespace lockwren {
namespace {

struct HeldDocument {
  std::mutex mutex;
  std::string token;
  crypto::SecretString text;
};

HeldDocument& held() {
  static HeldDocument document;
  return document;
}

}  // namespace

void hold_document_text(std::string token, crypto::SecretString text) {
  HeldDocument& document = held();
  const std::lock_guard lock(document.mutex);
  document.token = std::move(token);
  document.text = std::move(text);
}

void forget_document_text() {
  HeldDocument& document = held();
  const std::lock_guard lock(document.mutex);
  document.token.clear();
  // The assignment wipes the held bytes before their buffer is let go.
  document.text = crypto::SecretString();
}

Result<crypto::SecretString> document_from_changes(std::string_view base, std::string_view changes,
                                                   std::uint64_t length) {
  HeldDocument& document = held();
  const std::lock_guard lock(document.mutex);
  if (document.token.empty() || document.token != base) {
    LOCKWREN_LOG_INFO(log::kTargetRoot, "Document changes refused: ",
                      document.token.empty() ? "no document held" : "another document held");
    return Error{kChangesDoNotFit};
  }
  return apply_document_changes(document.text.bytes(), changes, length);
}

}  // namespace lockwren
