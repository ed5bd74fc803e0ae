#include "format/kdbx_blocks.h"

#include <optional>

#include "format/byte_reader.h"
#include "format/digest.h"
#include "format/kdbx_errors.h"

namespace lockwren::format {
namespace {

std::string le64(std::uint64_t value) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

}  // namespace

crypto::SecretString block_hmac_key(std::string_view hmac_base, std::uint64_t index) {
  crypto::SecretString input(le64(index));
  input.bytes().append(hmac_base);
  return crypto::SecretString(sha512(input.bytes()));
}

Result<crypto::SecretString> read_hashed_blocks(std::string_view stream) {
  ByteReader in(stream);
  crypto::SecretString data;
  data.bytes().reserve(stream.size());
  for (std::uint32_t expected = 0;; ++expected) {
    const std::optional<std::uint32_t> index = in.u32();
    const std::optional<std::string_view> hash = in.take(32);
    const std::optional<std::uint32_t> size = in.u32();
    const std::optional<std::string_view> block = size ? in.take(*size) : std::nullopt;
    if (!index || !hash || !block || *index != expected) return Error{kWrongPasswordOrDamaged};
    if (block->empty()) {
      if (*hash != std::string(32, '\0')) return Error{kWrongPasswordOrDamaged};
      return data;
    }
    if (!same_bytes(sha256(*block), *hash)) return Error{kWrongPasswordOrDamaged};
    data.bytes().append(*block);
  }
}

Result<std::string> read_hmac_blocks(std::string_view stream, std::string_view hmac_base) {
  ByteReader in(stream);
  std::string data;
  data.reserve(stream.size());
  for (std::uint64_t index = 0;; ++index) {
    const std::optional<std::string_view> mac = in.take(32);
    const std::optional<std::uint32_t> size = in.u32();
    const std::optional<std::string_view> block = size ? in.take(*size) : std::nullopt;
    if (!mac || !block) return Error{kWrongPasswordOrDamaged};
    std::string signed_bytes = le64(index);
    signed_bytes.append(stream.substr(in.offset() - block->size() - 4, 4));
    signed_bytes.append(*block);
    const crypto::SecretString key = block_hmac_key(hmac_base, index);
    if (!same_bytes(hmac_sha256(key.bytes(), signed_bytes), *mac)) {
      return Error{kWrongPasswordOrDamaged};
    }
    if (block->empty()) return data;
    data.append(*block);
  }
}

}  // namespace lockwren::format
