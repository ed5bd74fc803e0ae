/*
 * Runs one import from Base64 text to JSON: size check, decoding of the file and the key file,
 * read_kdbx, then to_json. Each refusal on the way is logged and returned with the same fixed
 * text.
 */
#include "format/kdbx_import.h"

#include "core/log.h"
#include "crypto/base64.h"
#include "crypto/secret_string.h"
#include "format/kdbx_errors.h"
#include "format/kdbx_header.h"
#include "format/kdbx_json.h"
#include "format/kdbx_reader.h"
#include "format/safe_xml.h"

namespace lockwren::format {

void prepare_kdbx_import() { prepare_xml(); }

namespace {

constexpr std::string_view kTarget = "lockwren::format";

Error failed(const std::string& text) {
  LOCKWREN_LOG_ERROR(kTarget, "Failed to read KDBX database: ", text);
  return Error{text};
}

}  // namespace

Result<nlohmann::json> import_kdbx(std::string_view file, std::string_view password,
                                   const std::optional<std::string>& key_file) {
  LOCKWREN_LOG_INFO(kTarget, "read_kdbx called");
  // Compares lengths of text, not bytes: 32 MiB is 33554432 bytes, which padded Base64 writes as
  // 44739244 characters.
  if (file.size() > crypto::base64::padded_length(kMaxFileSize)) return failed(kFileTooLarge);
  std::string bytes;
  if (!crypto::base64::decode_padded(file, bytes)) return failed(kWrongPasswordOrDamaged);
  crypto::SecretString key_bytes;
  if (key_file && !crypto::base64::decode_padded(*key_file, key_bytes.bytes())) {
    return failed(kKeyFileUnreadable);
  }
  // Further down an empty key file means none was given, so without this test it would be dropped
  // silently.
  if (key_file && key_bytes.size() == 0) return failed(kKeyFileUnreadable);
  Result<KdbxContent> content = read_kdbx(bytes, password, key_bytes.bytes());
  if (!content) return failed(content.error());
  LOCKWREN_LOG_INFO(kTarget, "KDBX database read: ", content.value().entries.size(), " entries");
  return to_json(content.value());
}

}  // namespace lockwren::format
