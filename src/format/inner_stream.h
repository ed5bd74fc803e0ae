// The keystream that hides a KDBX file's protected values (passwords and fields marked so) inside
// its XML: Salsa20 (KDBX 3.1) or ChaCha20 (KDBX 4), taken in the order the values appear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/secret_string.h"
#include "format/kdbx_header.h"

namespace lockwren::format {

class InnerStreamCipher {
 public:
  // `key` is the protected stream key of the header (3.1) or of the inner header (4).
  InnerStreamCipher(InnerStream kind, std::string_view key);

  // XORs the next value.size() bytes of the keystream into `value`.
  void apply(std::string& value);

 private:
  void refill();

  InnerStream kind_;
  crypto::SecretString key_;
  crypto::SecretString nonce_;
  crypto::SecretString block_;
  std::uint64_t counter_ = 0;
  std::size_t used_ = 64;
};

}  // namespace lockwren::format
