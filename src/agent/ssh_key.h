// SSH private keys held by the agent: reading them (OpenSSH's own format and PEM), writing them
// back in OpenSSH's format, their public forms and their signatures. OpenSSL does the key
// arithmetic; only the SSH encodings are written here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace lockwren::agent {

// The one text for anything that is not a key this agent can serve.
inline constexpr std::string_view kUnrecognisedKey = "无法识别的 SSH 密钥";
// An encrypted key read without its passphrase: the caller asks for it and reads again.
inline constexpr std::string_view kNeedsPassphrase = "SSH 密钥需要口令";
inline constexpr std::string_view kWrongPassphrase = "SSH 密钥的口令不对";

enum class KeyKind { kEd25519, kEcdsaP256, kEcdsaP384, kRsa };

// The agent's sign request flags (draft-miller-ssh-agent, section 4.5.1).
inline constexpr std::uint32_t kRsaSha2_256 = 2;
inline constexpr std::uint32_t kRsaSha2_512 = 4;

class SshKey {
 public:
  SshKey(SshKey&&) noexcept;
  SshKey& operator=(SshKey&&) noexcept;
  ~SshKey();

  KeyKind kind() const { return kind_; }
  // "ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384" or "ssh-rsa".
  std::string_view type_name() const;
  // "ED25519", "ECDSA" or "RSA", as ssh-keygen -l prints it.
  std::string_view type_label() const;
  int bits() const;
  // The public key blob that the agent lists and a sign request names.
  const std::string& public_blob() const { return public_blob_; }

  // The signature blob over `data`. RSA signs with SHA-512 when the flags ask for it, else
  // SHA-256 when they ask for that; with neither (SHA-1) it refuses.
  Result<std::string> sign(std::string_view data, std::uint32_t flags) const;

 private:
  friend Result<SshKey> read_private_key(std::string_view, const std::optional<std::string>&);
  friend SshKey generate_ed25519_key();
  friend std::string openssh_private_text(const SshKey&, std::string_view);
  SshKey(EVP_PKEY* pkey, KeyKind kind, std::string public_blob);

  EVP_PKEY* pkey_;
  KeyKind kind_;
  std::string public_blob_;
};

// Reads an OpenSSH private key ("-----BEGIN OPENSSH PRIVATE KEY-----") or a PEM RSA or EC key
// (PKCS#1, SEC 1 or PKCS#8); an encrypted one of either with `passphrase`: Ed25519, ECDSA P-256 or
// P-384, or RSA of at least 2,048 bits. Anything else fails with kUnrecognisedKey.
Result<SshKey> read_private_key(std::string_view text,
                                const std::optional<std::string>& passphrase = std::nullopt);

SshKey generate_ed25519_key();

// The key as an unencrypted OpenSSH private key text with `comment`.
std::string openssh_private_text(const SshKey& key, std::string_view comment);

// "SHA256:" and the unpadded Base64 of the blob's SHA-256, as ssh-keygen -l prints it.
std::string fingerprint(std::string_view public_blob);

// "TYPE BASE64 COMMENT", one authorized_keys line (no comment, no space, when it is empty).
std::string authorized_keys_line(const SshKey& key, std::string_view comment);

}  // namespace lockwren::agent
