#include "agent/ssh_key.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "agent/openssh_decryption.h"
#include "agent/ssh_wire.h"
#include "crypto/base64.h"
#include "crypto/secret_string.h"

namespace lockwren::agent {
namespace {

using crypto::SecretString;

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct BnFree {
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
struct BnCtxFree {
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
struct ParamBldFree {
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct EcdsaSigFree {
  void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;

constexpr std::string_view kOpenSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshEnd = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};
constexpr int kMinRsaBits = 2048;

Error unrecognised() {
  ERR_clear_error();
  return Error{std::string(kUnrecognisedKey)};
}

std::string_view curve_name(KeyKind kind) {
  return kind == KeyKind::kEcdsaP256 ? "nistp256" : "nistp384";
}
const char* openssl_group(KeyKind kind) {
  return kind == KeyKind::kEcdsaP256 ? "prime256v1" : "secp384r1";
}
std::size_t ecdsa_field_bytes(KeyKind kind) { return kind == KeyKind::kEcdsaP256 ? 32 : 48; }

std::string bn_bytes(const BIGNUM* bn) {
  std::string out(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

Bn bn_from(std::string_view magnitude) {
  return Bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(magnitude.data()),
                      static_cast<int>(magnitude.size()), nullptr));
}

Bn pkey_bn(const EVP_PKEY* pkey, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, name, &bn) != 1) return nullptr;
  return Bn(bn);
}

std::string ec_public_point(const EVP_PKEY* pkey) {
  std::string point(133, '\0');
  std::size_t length = 0;
  if (EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                      reinterpret_cast<unsigned char*>(point.data()), point.size(),
                                      &length) != 1) {
    return {};
  }
  point.resize(length);
  return point;
}

// The kind of an OpenSSL key, or nullopt for a kind or size that the agent does not serve.
std::optional<KeyKind> kind_of(EVP_PKEY* pkey) {
  if (EVP_PKEY_is_a(pkey, "ED25519")) return KeyKind::kEd25519;
  if (EVP_PKEY_is_a(pkey, "RSA")) {
    if (EVP_PKEY_get_bits(pkey) < kMinRsaBits) return std::nullopt;
    return KeyKind::kRsa;
  }
  if (EVP_PKEY_is_a(pkey, "EC")) {
    std::array<char, 64> group{};
    if (EVP_PKEY_get_utf8_string_param(pkey, OSSL_PKEY_PARAM_GROUP_NAME, group.data(), group.size(),
                                       nullptr) != 1) {
      return std::nullopt;
    }
    const std::string_view name(group.data());
    if (name == "prime256v1" || name == "P-256") return KeyKind::kEcdsaP256;
    if (name == "secp384r1" || name == "P-384") return KeyKind::kEcdsaP384;
  }
  return std::nullopt;
}

std::string_view type_name_of(KeyKind kind) {
  switch (kind) {
    case KeyKind::kEd25519:
      return "ssh-ed25519";
    case KeyKind::kEcdsaP256:
      return "ecdsa-sha2-nistp256";
    case KeyKind::kEcdsaP384:
      return "ecdsa-sha2-nistp384";
    case KeyKind::kRsa:
      return "ssh-rsa";
  }
  return {};
}

// The public blob of an OpenSSL key of `kind`; empty if OpenSSL cannot give its parts.
std::string public_blob_of(EVP_PKEY* pkey, KeyKind kind) {
  std::string blob;
  put_string(blob, type_name_of(kind));
  switch (kind) {
    case KeyKind::kEd25519: {
      std::array<unsigned char, 32> raw{};
      std::size_t length = raw.size();
      if (EVP_PKEY_get_raw_public_key(pkey, raw.data(), &length) != 1 || length != 32) return {};
      put_string(blob, std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
      return blob;
    }
    case KeyKind::kEcdsaP256:
    case KeyKind::kEcdsaP384: {
      EVP_PKEY_set_utf8_string_param(pkey, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                     "uncompressed");
      const std::string point = ec_public_point(pkey);
      if (point.size() != 1 + 2 * ecdsa_field_bytes(kind)) return {};
      put_string(blob, curve_name(kind));
      put_string(blob, point);
      return blob;
    }
    case KeyKind::kRsa: {
      const Bn n = pkey_bn(pkey, OSSL_PKEY_PARAM_RSA_N);
      const Bn e = pkey_bn(pkey, OSSL_PKEY_PARAM_RSA_E);
      if (!n || !e) return {};
      put_mpint(blob, bn_bytes(e.get()));
      put_mpint(blob, bn_bytes(n.get()));
      return blob;
    }
  }
  return {};
}

Pkey pkey_from_params(const char* type, OSSL_PARAM_BLD* bld) {
  const std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld));
  const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* pkey = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_KEYPAIR, params.get()) != 1) return nullptr;
  return Pkey(pkey);
}

// Whether OpenSSL finds the private and public halves of `pkey` to match.
bool pair_is_consistent(EVP_PKEY* pkey) {
  const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(pkey, nullptr));
  return ctx && EVP_PKEY_pairwise_check(ctx.get()) == 1;
}

// The private fields of one key in OpenSSH's private section, after its type name.
Pkey read_openssh_fields(WireReader& in, std::string_view type) {
  if (type == "ssh-ed25519") {
    const std::string_view pub = in.string();
    const std::string_view secret = in.string();  // seed, then the public key again
    if (in.failed() || pub.size() != 32 || secret.size() != 64 || secret.substr(32) != pub) {
      return nullptr;
    }
    return Pkey(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(secret.data()), 32));
  }
  if (type == "ecdsa-sha2-nistp256" || type == "ecdsa-sha2-nistp384") {
    const KeyKind kind = type == "ecdsa-sha2-nistp256" ? KeyKind::kEcdsaP256 : KeyKind::kEcdsaP384;
    const std::string_view curve = in.string();
    const std::string_view point = in.string();
    std::string_view d;
    if (in.failed() || curve != curve_name(kind) || !mpint_magnitude(in.string(), d) ||
        in.failed()) {
      return nullptr;
    }
    const Bn priv = bn_from(d);
    const std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!priv || !bld ||
        OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, openssl_group(kind),
                                        0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                         point.size()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get()) != 1) {
      return nullptr;
    }
    return pkey_from_params("EC", bld.get());
  }
  if (type == "ssh-rsa") {
    std::array<std::string_view, 6> parts;  // n, e, d, iqmp, p, q
    for (std::string_view& part : parts) {
      if (!mpint_magnitude(in.string(), part) || in.failed()) return nullptr;
    }
    const Bn n = bn_from(parts[0]), e = bn_from(parts[1]), d = bn_from(parts[2]);
    const Bn iqmp = bn_from(parts[3]), p = bn_from(parts[4]), q = bn_from(parts[5]);
    const Bn dmp1(BN_new()), dmq1(BN_new()), p1(BN_new()), q1(BN_new());
    const std::unique_ptr<BN_CTX, BnCtxFree> bn_ctx(BN_CTX_new());
    if (!n || !e || !d || !iqmp || !p || !q || !dmp1 || !dmq1 || !p1 || !q1 || !bn_ctx ||
        BN_is_zero(p.get()) || BN_is_zero(q.get()) || !BN_sub(p1.get(), p.get(), BN_value_one()) ||
        !BN_sub(q1.get(), q.get(), BN_value_one()) || BN_is_zero(p1.get()) ||
        BN_is_zero(q1.get()) || !BN_mod(dmp1.get(), d.get(), p1.get(), bn_ctx.get()) ||
        !BN_mod(dmq1.get(), d.get(), q1.get(), bn_ctx.get())) {
      return nullptr;
    }
    const std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld) return nullptr;
    const std::array<std::pair<const char*, const BIGNUM*>, 8> fields = {{
        {OSSL_PKEY_PARAM_RSA_N, n.get()},
        {OSSL_PKEY_PARAM_RSA_E, e.get()},
        {OSSL_PKEY_PARAM_RSA_D, d.get()},
        {OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()},
        {OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()},
        {OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()},
        {OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()},
        {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp.get()},
    }};
    for (const auto& [name, value] : fields) {
      if (OSSL_PARAM_BLD_push_BN(bld.get(), name, value) != 1) return nullptr;
    }
    return pkey_from_params("RSA", bld.get());
  }
  return nullptr;
}

// The decoded body of an OpenSSH private key text, or an error.
Result<std::string> openssh_body(std::string_view text) {
  const std::size_t begin = text.find(kOpenSshBegin);
  const std::size_t end = text.find(kOpenSshEnd);
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) {
    return unrecognised();
  }
  SecretString base64_text;
  for (const char c :
       text.substr(begin + kOpenSshBegin.size(), end - begin - kOpenSshBegin.size())) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') base64_text.bytes().push_back(c);
  }
  std::string body;
  if (!crypto::base64::decode_padded(base64_text.bytes(), body).ok()) return unrecognised();
  return body;
}

Result<Pkey> read_openssh(std::string_view text, const std::optional<std::string>& passphrase) {
  Result<std::string> decoded = openssh_body(text);
  if (!decoded.ok()) return Error{decoded.error()};
  const SecretString body(std::move(decoded).value());
  WireReader in(body.bytes());
  if (in.bytes(kMagic.size()) != kMagic) return unrecognised();
  const std::string_view cipher = in.string();
  const std::string_view kdf = in.string();
  in.string();  // the KDF's options
  const std::uint32_t count = in.uint32();
  const std::string_view public_blob = in.string();
  const std::string_view section = in.string();
  if (in.failed() || count != 1) return unrecognised();
  if (cipher != "none" || kdf != "none") {
    if (!passphrase) return Error{std::string(kNeedsPassphrase)};
    Result<std::string> plain = decrypt_openssh_key(text, *passphrase);
    if (!plain.ok()) return Error{plain.error()};
    const SecretString opened(std::move(plain).value());
    return read_openssh(opened.bytes(), std::nullopt);
  }

  WireReader keys(section);
  const std::uint32_t check1 = keys.uint32();
  const std::uint32_t check2 = keys.uint32();
  const std::string_view type = keys.string();
  if (keys.failed() || check1 != check2) return unrecognised();
  Pkey pkey = read_openssh_fields(keys, type);
  keys.string();  // the comment
  if (!pkey || keys.failed()) return unrecognised();
  const std::string_view padding = keys.rest();
  for (std::size_t i = 0; i < padding.size(); ++i) {
    if (static_cast<std::uint8_t>(padding[i]) != i + 1) return unrecognised();
  }
  const std::optional<KeyKind> kind = kind_of(pkey.get());
  if (!kind || type_name_of(*kind) != type || public_blob_of(pkey.get(), *kind) != public_blob) {
    return unrecognised();
  }
  return pkey;
}

int passphrase_callback(char* buffer, int size, int, void* user) {
  const auto* passphrase = static_cast<const std::optional<std::string>*>(user);
  if (!passphrase->has_value() || (*passphrase)->size() > static_cast<std::size_t>(size)) return -1;
  (*passphrase)->copy(buffer, (*passphrase)->size());
  return static_cast<int>((*passphrase)->size());
}

Result<Pkey> read_pem(std::string_view text, const std::optional<std::string>& passphrase) {
  const std::unique_ptr<BIO, BioFree> bio(
      BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  if (!bio) return unrecognised();
  EVP_PKEY* pkey =
      PEM_read_bio_PrivateKey(bio.get(), nullptr, passphrase_callback,
                              const_cast<void*>(static_cast<const void*>(&passphrase)));
  if (pkey != nullptr) {
    ERR_clear_error();
    return Pkey(pkey);
  }
  const bool encrypted = text.find("ENCRYPTED") != std::string_view::npos;
  if (encrypted) {
    ERR_clear_error();
    return Error{std::string(passphrase ? kWrongPassphrase : kNeedsPassphrase)};
  }
  return unrecognised();
}

std::string to_text(const unsigned char* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

const EVP_MD* rsa_digest(std::uint32_t flags, std::string_view& name) {
  if (flags & kRsaSha2_512) {
    name = "rsa-sha2-512";
    return EVP_sha512();
  }
  if (flags & kRsaSha2_256) {
    name = "rsa-sha2-256";
    return EVP_sha256();
  }
  return nullptr;
}

Result<std::string> digest_sign(EVP_PKEY* pkey, const EVP_MD* md, std::string_view data) {
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  std::size_t length = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, pkey) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, bytes, data.size()) != 1) {
    ERR_clear_error();
    return Error{"signing failed"};
  }
  std::string signature(length, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes,
                     data.size()) != 1) {
    ERR_clear_error();
    return Error{"signing failed"};
  }
  signature.resize(length);
  return signature;
}

}  // namespace

SshKey::SshKey(EVP_PKEY* pkey, KeyKind kind, std::string public_blob)
    : pkey_(pkey), kind_(kind), public_blob_(std::move(public_blob)) {}

SshKey::SshKey(SshKey&& other) noexcept
    : pkey_(std::exchange(other.pkey_, nullptr)),
      kind_(other.kind_),
      public_blob_(std::move(other.public_blob_)) {}

SshKey& SshKey::operator=(SshKey&& other) noexcept {
  if (this != &other) {
    EVP_PKEY_free(pkey_);
    pkey_ = std::exchange(other.pkey_, nullptr);
    kind_ = other.kind_;
    public_blob_ = std::move(other.public_blob_);
  }
  return *this;
}

SshKey::~SshKey() { EVP_PKEY_free(pkey_); }

std::string_view SshKey::type_name() const { return type_name_of(kind_); }

std::string_view SshKey::type_label() const {
  switch (kind_) {
    case KeyKind::kEd25519:
      return "ED25519";
    case KeyKind::kEcdsaP256:
    case KeyKind::kEcdsaP384:
      return "ECDSA";
    case KeyKind::kRsa:
      return "RSA";
  }
  return {};
}

int SshKey::bits() const {
  switch (kind_) {
    case KeyKind::kEd25519:
      return 256;
    case KeyKind::kEcdsaP256:
      return 256;
    case KeyKind::kEcdsaP384:
      return 384;
    case KeyKind::kRsa:
      return EVP_PKEY_get_bits(pkey_);
  }
  return 0;
}

Result<std::string> SshKey::sign(std::string_view data, std::uint32_t flags) const {
  std::string blob;
  switch (kind_) {
    case KeyKind::kEd25519: {
      Result<std::string> raw = digest_sign(pkey_, nullptr, data);
      if (!raw.ok()) return raw;
      put_string(blob, type_name());
      put_string(blob, raw.value());
      return blob;
    }
    case KeyKind::kEcdsaP256:
    case KeyKind::kEcdsaP384: {
      const EVP_MD* md = kind_ == KeyKind::kEcdsaP256 ? EVP_sha256() : EVP_sha384();
      Result<std::string> der = digest_sign(pkey_, md, data);
      if (!der.ok()) return der;
      const auto* cursor = reinterpret_cast<const unsigned char*>(der.value().data());
      const std::unique_ptr<ECDSA_SIG, EcdsaSigFree> sig(
          d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.value().size())));
      if (!sig) return Error{"signing failed"};
      std::string rs;
      put_mpint(rs, bn_bytes(ECDSA_SIG_get0_r(sig.get())));
      put_mpint(rs, bn_bytes(ECDSA_SIG_get0_s(sig.get())));
      put_string(blob, type_name());
      put_string(blob, rs);
      return blob;
    }
    case KeyKind::kRsa: {
      std::string_view name;
      const EVP_MD* md = rsa_digest(flags, name);
      if (md == nullptr) return Error{"RSA signatures with SHA-1 are refused"};
      Result<std::string> raw = digest_sign(pkey_, md, data);
      if (!raw.ok()) return raw;
      put_string(blob, name);
      put_string(blob, raw.value());
      return blob;
    }
  }
  return Error{"signing failed"};
}

Result<SshKey> read_private_key(std::string_view text,
                                const std::optional<std::string>& passphrase) {
  Result<Pkey> pkey = text.find(kOpenSshBegin) != std::string_view::npos
                          ? read_openssh(text, passphrase)
                          : read_pem(text, passphrase);
  if (!pkey.ok()) return Error{pkey.error()};
  const std::optional<KeyKind> kind = kind_of(pkey.value().get());
  // OpenSSL derives an Ed25519 key's public half from its seed; other kinds are read in parts,
  // which must belong together.
  if (!kind || (*kind != KeyKind::kEd25519 && !pair_is_consistent(pkey.value().get()))) {
    return unrecognised();
  }
  std::string blob = public_blob_of(pkey.value().get(), *kind);
  if (blob.empty()) return unrecognised();
  return SshKey(pkey.value().release(), *kind, std::move(blob));
}

SshKey generate_ed25519_key() {
  EVP_PKEY* pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (pkey == nullptr) throw std::runtime_error("Ed25519 key generation failed");
  return SshKey(pkey, KeyKind::kEd25519, public_blob_of(pkey, KeyKind::kEd25519));
}

std::string openssh_private_text(const SshKey& key, std::string_view comment) {
  SecretString section;
  std::string& out = section.bytes();
  std::uint32_t check = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&check), sizeof check);
  put_uint32(out, check);
  put_uint32(out, check);
  put_string(out, key.type_name());
  EVP_PKEY* pkey = key.pkey_;
  switch (key.kind()) {
    case KeyKind::kEd25519: {
      std::array<unsigned char, 64> secret{};
      std::size_t length = 32;
      EVP_PKEY_get_raw_private_key(pkey, secret.data(), &length);
      length = 32;
      EVP_PKEY_get_raw_public_key(pkey, secret.data() + 32, &length);
      put_string(out, to_text(secret.data() + 32, 32));
      put_string(out, to_text(secret.data(), 64));
      OPENSSL_cleanse(secret.data(), secret.size());
      break;
    }
    case KeyKind::kEcdsaP256:
    case KeyKind::kEcdsaP384: {
      const Bn priv = pkey_bn(pkey, OSSL_PKEY_PARAM_PRIV_KEY);
      put_string(out, curve_name(key.kind()));
      put_string(out, ec_public_point(pkey));
      SecretString d(bn_bytes(priv.get()));
      put_mpint(out, d.bytes());
      break;
    }
    case KeyKind::kRsa: {
      for (const char* name : {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E, OSSL_PKEY_PARAM_RSA_D,
                               OSSL_PKEY_PARAM_RSA_COEFFICIENT1, OSSL_PKEY_PARAM_RSA_FACTOR1,
                               OSSL_PKEY_PARAM_RSA_FACTOR2}) {
        const Bn part = pkey_bn(pkey, name);
        SecretString magnitude(bn_bytes(part.get()));
        put_mpint(out, magnitude.bytes());
      }
      break;
    }
  }
  put_string(out, comment);
  for (std::uint8_t pad = 1; out.size() % 8 != 0; ++pad) put_byte(out, pad);

  SecretString body;
  body.bytes().append(kMagic);
  put_string(body.bytes(), "none");
  put_string(body.bytes(), "none");
  put_string(body.bytes(), "");
  put_uint32(body.bytes(), 1);
  put_string(body.bytes(), key.public_blob());
  put_string(body.bytes(), out);

  const SecretString encoded(crypto::base64::encode_padded(body.bytes()));
  std::string text;
  text.reserve(encoded.size() + encoded.size() / 70 + 80);
  text.append(kOpenSshBegin).push_back('\n');
  for (std::size_t at = 0; at < encoded.size(); at += 70) {
    text.append(std::string_view(encoded.bytes()).substr(at, 70)).push_back('\n');
  }
  text.append(kOpenSshEnd).push_back('\n');
  return text;
}

std::string fingerprint(std::string_view public_blob) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(public_blob.data()), public_blob.size(),
         digest.data());
  return "SHA256:" + crypto::base64::encode_unpadded(to_text(digest.data(), digest.size()));
}

std::string authorized_keys_line(const SshKey& key, std::string_view comment) {
  std::string line(key.type_name());
  line.push_back(' ');
  line.append(crypto::base64::encode_padded(key.public_blob()));
  if (!comment.empty()) {
    line.push_back(' ');
    line.append(comment);
  }
  return line;
}

}  // namespace lockwren::agent
