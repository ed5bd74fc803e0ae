// The KDBX outer header and block stream parsers, on bytes from a hostile file. The input is
// parsed as a header; what follows a parsed header is read as both block streams (the HMAC one
// under a fixed key, so only its framing and checks run). Nothing may read out of bounds, and a
// header that parses must keep to the key derivation bounds and point into the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/kdbx_blocks.h"
#include "format/kdbx_header.h"

namespace format = lockwren::format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  lockwren::Result<format::KdbxHeader> header = format::parse_header(file);
  if (!header.ok()) return 0;
  const format::KdbxHeader& parsed = header.value();
  const format::KdfParameters& kdf = parsed.kdf;
  const bool bounded = kdf.kdf == format::Kdf::aes
                           ? kdf.rounds <= format::kMaxAesRounds
                           : kdf.memory <= format::kMaxArgon2Memory &&
                                 kdf.iterations <= format::kMaxArgon2Iterations;
  if (!bounded || parsed.bytes.data() != file.data() || parsed.bytes.size() > size) std::abort();
  const std::string_view rest = file.substr(parsed.bytes.size());
  (void)format::read_hashed_blocks(rest);
  (void)format::read_hmac_blocks(rest, std::string(64, 'k'));
  return 0;
}
