#include "crypto/vault_cipher.h"

#include <string>

#include "crypto/aes_gcm.h"
#include "crypto/base64.h"
#include "crypto/os_random.h"
#include "crypto/secret_string.h"
#include "main/log.h"
#include "main/utf8.h"

namespace lockwren::crypto {
namespace {

constexpr std::string_view kAeadError = "aead::Error";

// Decodes the master key text into `key`, logging a failure the way both commands do.
Status decode_master_key(std::string_view key_text, SecretString& key) {
  if (Status decoded = base64::decode_padded(key_text, key.bytes()); !decoded) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to decode key: ", decoded.error());
    return decoded;
  }
  if (key.size() != aes_gcm::kKeySize) {
    const Error error{"Invalid Length"};
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to create cipher: ", error.text);
    return error;
  }
  return ok_status();
}

aes_gcm::Key key_view(const SecretString& key) {
  return aes_gcm::Key(key.data(), aes_gcm::kKeySize);
}

const std::uint8_t* bytes_of(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

}  // namespace

Result<std::string> encrypt_data(std::string_view data, std::string_view key) {
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "encrypt_data called");
  SecretString raw_key;
  if (Status status = decode_master_key(key, raw_key); !status) return Error{status.error()};

  // nonce || ciphertext || tag, built in place.
  std::string sealed(aes_gcm::kNonceSize + data.size() + aes_gcm::kTagSize, '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(sealed.data());
  fill_os_random(out, aes_gcm::kNonceSize);
  if (!aes_gcm::seal(key_view(raw_key), aes_gcm::Nonce(out, aes_gcm::kNonceSize), data,
                     out + aes_gcm::kNonceSize)) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Encryption failed: ", kAeadError);
    return Error{std::string(kAeadError)};
  }
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "Data encrypted successfully");
  return base64::encode_padded(sealed);
}

Result<std::string> decrypt_data(std::string_view encrypted_data, std::string_view key) {
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "decrypt_data called");
  SecretString raw_key;
  if (Status status = decode_master_key(key, raw_key); !status) return Error{status.error()};

  std::string sealed;
  if (Status decoded = base64::decode_padded(encrypted_data, sealed); !decoded) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to decode encrypted data: ", decoded.error());
    return Error{decoded.error()};
  }
  if (sealed.size() < aes_gcm::kNonceSize) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Invalid encrypted data: too short");
    return Error{"Invalid encrypted data"};
  }

  SecretString plaintext;
  const std::string_view rest = std::string_view(sealed).substr(aes_gcm::kNonceSize);
  if (!aes_gcm::open(key_view(raw_key), aes_gcm::Nonce(bytes_of(sealed), aes_gcm::kNonceSize), rest,
                     plaintext.bytes())) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Decryption failed (wrong password?): ", kAeadError);
    return Error{std::string(kAeadError)};
  }
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "Data decrypted successfully");

  if (const auto bad = utf8::validate(plaintext.bytes())) {
    const std::string text = utf8::describe(*bad);
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to convert decrypted data to UTF-8: ", text);
    return Error{text};
  }
  return plaintext.release();
}

}  // namespace lockwren::crypto
