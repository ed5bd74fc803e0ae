#include "crypto/aes_gcm.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace lockwren::crypto::aes_gcm {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

enum class Direction { Encrypt, Decrypt };

// A context set up for one message. Freeing it also wipes the key schedule.
CipherContext start(Direction direction, Key key, Nonce nonce) {
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return ctx;
  const auto init = direction == Direction::Encrypt ? &EVP_EncryptInit_ex : &EVP_DecryptInit_ex;
  const bool ready = init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                     EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN,
                                         static_cast<int>(kNonceSize), nullptr) == 1 &&
                     init(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1;
  if (!ready) ctx.reset();
  return ctx;
}

// Runs the cipher over `size` bytes in pieces that fit OpenSSL's int lengths.
bool update(EVP_CIPHER_CTX* ctx, Direction direction, const std::uint8_t* in, std::size_t size,
            std::uint8_t* out) {
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  static_assert(kPiece <= INT_MAX);
  while (size > 0) {
    const std::size_t piece = std::min(size, kPiece);
    int written = 0;
    const int ok = direction == Direction::Encrypt
                       ? EVP_EncryptUpdate(ctx, out, &written, in, static_cast<int>(piece))
                       : EVP_DecryptUpdate(ctx, out, &written, in, static_cast<int>(piece));
    if (ok != 1 || static_cast<std::size_t>(written) != piece) return false;
    in += piece;
    out += piece;
    size -= piece;
  }
  return true;
}

const std::uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

bool seal(Key key, Nonce nonce, std::string_view plaintext, std::uint8_t* out) {
  if (plaintext.size() > kMaxPlaintext) return false;
  const CipherContext ctx = start(Direction::Encrypt, key, nonce);
  if (!ctx) return false;
  if (!update(ctx.get(), Direction::Encrypt, bytes_of(plaintext), plaintext.size(), out)) {
    return false;
  }
  std::array<std::uint8_t, 16> scratch{};  // GCM writes nothing here
  int written = 0;
  return EVP_EncryptFinal_ex(ctx.get(), scratch.data(), &written) == 1 && written == 0 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                             out + plaintext.size()) == 1;
}

bool open_in_place(Key key, Nonce nonce, std::uint8_t* sealed, std::size_t size) {
  // EVP_DecryptUpdate writes plaintext before the tag is checked: whatever it wrote is wiped
  // unless EVP_DecryptFinal_ex accepts the tag.
  const auto refuse = [&] {
    OPENSSL_cleanse(sealed, size);
    return false;
  };
  if (size < kTagSize) return refuse();
  const std::size_t text_size = size - kTagSize;
  // Always exactly 16 tag bytes: OpenSSL would also accept a truncated tag if handed one.
  std::array<std::uint8_t, kTagSize> tag{};
  std::copy_n(sealed + text_size, kTagSize, tag.begin());

  const CipherContext ctx = start(Direction::Decrypt, key, nonce);
  std::array<std::uint8_t, 16> scratch{};
  int written = 0;
  const bool verified = ctx &&
                        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG,
                                            static_cast<int>(kTagSize), tag.data()) == 1 &&
                        update(ctx.get(), Direction::Decrypt, sealed, text_size, sealed) &&
                        EVP_DecryptFinal_ex(ctx.get(), scratch.data(), &written) == 1 &&
                        written == 0;
  return verified || refuse();
}

}  // namespace lockwren::crypto::aes_gcm
