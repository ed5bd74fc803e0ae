/*
 * Turns a password and a key file into the payload key and, for version 4, the HMAC base. Each
 * credential is first reduced to 32 bytes, the parts are joined and hashed, and that hash goes
 * through the file's derivation function in place. The result is then mixed with the master seed.
 * The header must come from parse_header, whose size and bounds checks the derivation functions
 * rely on without repeating them.
 */
#include "format/kdbx_key.h"

#include <argon2.h>
#include <openssl/evp.h>

#include <cctype>
#include <memory>
#include <optional>

#include "crypto/base64.h"
#include "format/digest.h"
#include "format/kdbx_errors.h"
#include "format/safe_xml.h"

namespace lockwren::format {
namespace {

using crypto::SecretString;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits, blanks between them ignored; false on any other character or an odd count.
bool decode_hex(std::string_view text, std::string& out) {
  out.clear();
  int high = -1;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int value = hex_value(c);
    if (value < 0) return false;
    // The high digit waits in high, with -1 for none: for "a5" it holds 10, and the 5 then gives
    // (10 << 4) | 5 = 165, the byte 0xA5.
    if (high < 0) {
      high = value;
    } else {
      out.push_back(static_cast<char>((high << 4) | value));
      high = -1;
    }
  }
  return high < 0;
}

bool trimmed_is_hex64(std::string_view file) {
  if (file.size() != 64) return false;
  for (const char c : file) {
    if (hex_value(c) < 0) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// Nothing when `file` is no XML key file; an error when it is one but unreadable.
std::optional<Result<SecretString>> xml_key_file(std::string_view file) {
  // An empty file gives an empty prefix and so counts as no XML. XML with another root element is
  // no key file of this kind either and falls through to the raw forms.
  if (trim(file).substr(0, 1) != "<") return std::nullopt;
  const XmlDoc doc = parse_xml(file);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!has_name(root, "KeyFile")) return std::nullopt;
  const xmlNode* meta = child_named(root, "Meta");
  const xmlNode* version = meta ? child_named(meta, "Version") : nullptr;
  const xmlNode* key = child_named(root, "Key");
  const xmlNode* data = key ? child_named(key, "Data") : nullptr;
  if (version == nullptr || data == nullptr) return Result<SecretString>(Error{kKeyFileUnreadable});
  SecretString text(text_of(data));
  SecretString bytes;
  const std::string version_text(trim(text_of(version)));
  if (version_text.starts_with("1.")) {
    if (!crypto::base64::decode_padded(trim(text.bytes()), bytes.bytes())) {
      return Result<SecretString>(Error{kKeyFileUnreadable});
    }
  } else if (version_text.starts_with("2.")) {
    std::string hash;
    // The Hash attribute holds the first four bytes of the key's SHA-256. The size test is needed
    // as well, because an empty hash would equal an empty prefix.
    if (!decode_hex(text.bytes(), bytes.bytes()) || !decode_hex(attribute(data, "Hash"), hash) ||
        sha256(bytes.bytes()).substr(0, hash.size()) != hash || hash.size() != 4) {
      return Result<SecretString>(Error{kKeyFileUnreadable});
    }
  } else {
    return Result<SecretString>(Error{kKeyFileUnreadable});
  }
  // Holds for both versions: the key is used as it is, without a further hash, so no other length
  // may pass.
  if (bytes.size() != 32) return Result<SecretString>(Error{kKeyFileUnreadable});
  return Result<SecretString>(std::move(bytes));
}

// 32 bytes encrypted `rounds` times with AES-256 under `seed`, block by block.
bool aes_kdf(std::string_view seed, std::uint64_t rounds, SecretString& key) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                         reinterpret_cast<const unsigned char*>(seed.data()), nullptr) != 1) {
    return false;
  }
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  int written = 0;
  for (std::uint64_t round = 0; round < rounds; ++round) {
    // Encrypts in place, so each round takes the output of the one before. The 32 bytes are two
    // independent ECB blocks, and key must hold at least that many; the caller passes a SHA-256
    // digest. Zero rounds leave just the final hash.
    if (EVP_EncryptUpdate(ctx.get(), key.data(), &written, key.data(), 32) != 1) return false;
  }
  key = SecretString(sha256(key.bytes()));
  return true;
}

bool argon2(const KdfParameters& kdf, SecretString& key) {
  SecretString out(32);
  argon2_context context{};
  context.out = out.data();
  context.outlen = 32;
  context.pwd = key.data();
  context.pwdlen = static_cast<std::uint32_t>(key.size());
  // The Argon2 struct wants mutable pointers. The default flags do not ask the library to clear
  // its inputs, so the header's strings stay unchanged.
  context.salt = reinterpret_cast<std::uint8_t*>(const_cast<char*>(kdf.seed.data()));
  context.saltlen = static_cast<std::uint32_t>(kdf.seed.size());
  context.secret = reinterpret_cast<std::uint8_t*>(const_cast<char*>(kdf.secret.data()));
  context.secretlen = static_cast<std::uint32_t>(kdf.secret.size());
  context.ad = reinterpret_cast<std::uint8_t*>(const_cast<char*>(kdf.associated.data()));
  context.adlen = static_cast<std::uint32_t>(kdf.associated.size());
  context.t_cost = static_cast<std::uint32_t>(kdf.iterations);
  // The file counts bytes and Argon2 counts KiB: 67108864 bytes become 65536. A remainder below
  // 1024 is dropped.
  context.m_cost = static_cast<std::uint32_t>(kdf.memory / 1024);
  context.lanes = kdf.parallelism;
  context.threads = kdf.parallelism;
  context.version = kdf.version;
  context.flags = ARGON2_DEFAULT_FLAGS;
  const argon2_type type = kdf.kdf == Kdf::argon2d ? Argon2_d : Argon2_id;
  if (argon2_ctx(&context, type) != ARGON2_OK) return false;
  key = std::move(out);
  return true;
}

}  // namespace

// The order of the tests matters: XML first, then the two raw forms, and hashing as the fallback
// that accepts everything else.
Result<SecretString> key_file_key(std::string_view file) {
  if (std::optional<Result<SecretString>> xml = xml_key_file(file)) return std::move(*xml);
  if (file.size() == 32) return SecretString(std::string(file));
  if (trimmed_is_hex64(file)) {
    SecretString bytes;
    // The result can be ignored, as the test above has proved 64 hex digits, which give exactly 32
    // bytes.
    decode_hex(file, bytes.bytes());
    return bytes;
  }
  return SecretString(sha256(file));
}

Result<FileKeys> derive_file_keys(const KdbxHeader& header, std::string_view password,
                                  std::string_view key_file) {
  SecretString parts;
  // With neither credential the hash of the empty password still counts, so parts is never empty.
  // With both, the password's 32 bytes come before the key file's, and changing that order would
  // change the key.
  if (!password.empty() || key_file.empty()) parts.bytes() += sha256(password);
  if (!key_file.empty()) {
    Result<SecretString> file_key = key_file_key(key_file);
    if (!file_key) return Error{file_key.error()};
    parts.bytes() += file_key.value().bytes();
  }
  SecretString key(sha256(parts.bytes()));
  const bool derived = header.kdf.kdf == Kdf::aes ? aes_kdf(header.kdf.seed, header.kdf.rounds, key)
                                                  : argon2(header.kdf, key);
  if (!derived) return Error{kWrongPasswordOrDamaged};

  SecretString seeded(std::string(header.master_seed));
  seeded.bytes() += key.bytes();
  FileKeys keys{SecretString(sha256(seeded.bytes())), SecretString()};
  if (header.major >= 4) {
    // The cipher key has to be taken before this byte is added, since both hashes share the
    // buffer: SHA-256 covers the 64 bytes of seed and key, SHA-512 those and the 0x01.
    seeded.bytes().push_back('\x01');
    keys.hmac = SecretString(sha512(seeded.bytes()));
  }
  return keys;
}

}  // namespace lockwren::format
