#include "format/inner_stream.h"

#include <sodium.h>

#include "format/digest.h"

namespace lockwren::format {
namespace {

constexpr std::string_view kSalsaNonce = "\xE8\x30\x09\x4B\x97\x20\x5D\x2A";

}  // namespace

InnerStreamCipher::InnerStreamCipher(InnerStream kind, std::string_view key)
    : kind_(kind), block_(64) {
  if (kind == InnerStream::salsa20) {
    key_ = crypto::SecretString(sha256(key));
    nonce_ = crypto::SecretString(std::string(kSalsaNonce));
  } else if (kind == InnerStream::chacha20) {
    crypto::SecretString hash(sha512(key));
    key_ = crypto::SecretString(hash.bytes().substr(0, 32));
    nonce_ = crypto::SecretString(hash.bytes().substr(32, 12));
  }
}

void InnerStreamCipher::refill() {
  static const unsigned char zeros[64] = {};
  if (kind_ == InnerStream::salsa20) {
    crypto_stream_salsa20_xor_ic(block_.data(), zeros, 64, nonce_.data(), counter_, key_.data());
  } else {
    crypto_stream_chacha20_ietf_xor_ic(block_.data(), zeros, 64, nonce_.data(),
                                       static_cast<std::uint32_t>(counter_), key_.data());
  }
  ++counter_;
  used_ = 0;
}

void InnerStreamCipher::apply(std::string& value) {
  if (kind_ == InnerStream::none) return;
  for (char& c : value) {
    if (used_ == 64) refill();
    c = static_cast<char>(c ^ block_.bytes()[used_++]);
  }
}

}  // namespace lockwren::format
