/*
 * Decrypts a whole payload in memory and inflates GZip data into a buffer that grows up to a
 * limit. The two steps are independent, and the reader calls them in turn. Failures share one
 * text, as a wrong key and a damaged file look alike here.
 */
#include "format/kdbx_payload.h"

#include <openssl/evp.h>
#include <sodium.h>
#include <zlib.h>

#include <climits>
#include <memory>

#include "format/kdbx_errors.h"

namespace lockwren::format {
namespace {

const unsigned char* bytes_of(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

Result<crypto::SecretString> aes_cbc(std::string_view key, std::string_view iv,
                                     std::string_view ciphertext) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  // OpenSSL takes the length as an int, hence the INT_MAX test. Padded CBC data has at least one
  // block and only whole ones.
  if (!ctx || ciphertext.size() > INT_MAX || ciphertext.empty() || ciphertext.size() % 16 != 0 ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, bytes_of(key), bytes_of(iv)) != 1) {
    return Error{kWrongPasswordOrDamaged};
  }
  // One spare block, because OpenSSL may need room beyond the input length while decrypting.
  crypto::SecretString plain(ciphertext.size() + 16);
  int written = 0;
  int last = 0;
  if (EVP_DecryptUpdate(ctx.get(), plain.data(), &written, bytes_of(ciphertext),
                        static_cast<int>(ciphertext.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1) {
    return Error{kWrongPasswordOrDamaged};
  }
  // Cuts off the padding and the spare block: 32 bytes of ciphertext with 5 bytes of padding leave
  // 27.
  plain.bytes().resize(static_cast<std::size_t>(written + last));
  return plain;
}

}  // namespace

Result<crypto::SecretString> decrypt_payload(Cipher cipher, std::string_view key,
                                             std::string_view iv, std::string_view ciphertext) {
  if (key.size() != 32) return Error{kWrongPasswordOrDamaged};
  if (cipher == Cipher::aes256_cbc) return aes_cbc(key, iv, ciphertext);
  if (iv.size() != crypto_stream_chacha20_ietf_NONCEBYTES) return Error{kWrongPasswordOrDamaged};
  // A stream cipher keeps the length and has no padding to test, so a wrong key goes unnoticed
  // here and must be caught by the caller.
  crypto::SecretString plain(ciphertext.size());
  crypto_stream_chacha20_ietf_xor(plain.data(), bytes_of(ciphertext), ciphertext.size(),
                                  bytes_of(iv), bytes_of(key));
  return plain;
}

Result<crypto::SecretString> gunzip(std::string_view compressed, std::size_t limit) {
  z_stream stream{};
  // 16 + MAX_WBITS: a GZip wrapper, not a zlib one.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Error{kWrongPasswordOrDamaged};
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, inflateEnd);
  crypto::SecretString out;
  // Starts at four times the input, but no lower than 4096 and no higher than limit: 10000 bytes
  // start at 40000 and double to 80000 when full.
  std::size_t capacity =
      std::min<std::size_t>(limit, std::max<std::size_t>(compressed.size() * 4, 4096));
  out.bytes().resize(capacity);
  stream.next_in = const_cast<Bytef*>(bytes_of(compressed));
  stream.avail_in = static_cast<uInt>(compressed.size());
  for (;;) {
    if (stream.total_out == capacity) {
      if (capacity >= limit) return Error{kWrongPasswordOrDamaged};
      capacity = std::min(limit, capacity * 2);
      crypto::SecretString larger(capacity);
      larger.bytes().replace(0, stream.total_out, out.bytes(), 0, stream.total_out);
      out = std::move(larger);
    }
    // The buffer may just have been replaced, so the output position is worked out anew from
    // total_out, which counts over all calls.
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(capacity - stream.total_out);
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END) break;
    // Input that is cut short ends here too: inflate reports Z_BUF_ERROR once it can make no
    // progress, so the loop cannot spin.
    if (status != Z_OK) return Error{kWrongPasswordOrDamaged};
  }
  out.bytes().resize(stream.total_out);
  return out;
}

}  // namespace lockwren::format
