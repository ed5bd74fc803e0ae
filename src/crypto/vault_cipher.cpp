#include "crypto/vault_cipher.h"

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/utf8.h"
#include "crypto/aes_gcm.h"
#include "crypto/base64.h"
#include "crypto/os_random.h"
#include "crypto/secret_string.h"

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

}  // namespace

Result<std::string> encrypt_data(std::string_view data, std::string_view key) {
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "encrypt_data called");
  return encrypt_text(data, key);
}

Result<std::string> encrypt_text(std::string_view data, std::string_view key) {
  SecretString raw_key;
  if (Status status = decode_master_key(key, raw_key); !status) return Error{status.error()};

  // nonce || ciphertext || tag is built at the end of the buffer that then receives its text, so
  // a large text needs no second buffer of its size.
  const std::size_t sealed_size = aes_gcm::kNonceSize + data.size() + aes_gcm::kTagSize;
  std::string text(base64::padded_length(sealed_size), '\0');
  auto* sealed = reinterpret_cast<std::uint8_t*>(text.data() + text.size() - sealed_size);
  fill_os_random(sealed, aes_gcm::kNonceSize);
  if (!aes_gcm::seal(key_view(raw_key), aes_gcm::Nonce(sealed, aes_gcm::kNonceSize), data,
                     sealed + aes_gcm::kNonceSize)) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Encryption failed: ", kAeadError);
    return Error{std::string(kAeadError)};
  }
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "Data encrypted successfully");
  base64::encode_padded_in_place(text, sealed_size);
  return text;
}

Result<std::string> decrypt_data(std::string_view encrypted_data, std::string_view key) {
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "decrypt_data called");
  SecretString raw_key;
  if (Status status = decode_master_key(key, raw_key); !status) return Error{status.error()};

  // nonce || ciphertext || tag, decrypted in place: from then on it holds plaintext and is wiped
  // unless handed out.
  SecretString buffer;
  if (Status decoded = base64::decode_padded(encrypted_data, buffer.bytes()); !decoded) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to decode encrypted data: ", decoded.error());
    return Error{decoded.error()};
  }
  if (buffer.size() < aes_gcm::kNonceSize) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Invalid encrypted data: too short");
    return Error{"Invalid encrypted data"};
  }

  std::uint8_t* bytes = buffer.data();
  const std::size_t sealed_size = buffer.size() - aes_gcm::kNonceSize;
  if (!aes_gcm::open_in_place(key_view(raw_key), aes_gcm::Nonce(bytes, aes_gcm::kNonceSize),
                              bytes + aes_gcm::kNonceSize, sealed_size)) {
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Decryption failed (wrong password?): ", kAeadError);
    return Error{std::string(kAeadError)};
  }
  const std::size_t text_size = sealed_size - aes_gcm::kTagSize;
  std::memmove(bytes, bytes + aes_gcm::kNonceSize, text_size);
  buffer.bytes().resize(text_size);
  LOCKWREN_LOG_INFO(log::kTargetCrypto, "Data decrypted successfully");

  if (const auto bad = utf8::validate(buffer.bytes())) {
    const std::string text = utf8::describe(*bad);
    LOCKWREN_LOG_ERROR(log::kTargetCrypto, "Failed to convert decrypted data to UTF-8: ", text);
    return Error{text};
  }
  return buffer.release();
}

}  // namespace lockwren::crypto
