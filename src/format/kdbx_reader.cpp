/*
 * Opens a KDBX file from its raw bytes: parse the header, derive the keys, then follow the layout
 * of the major version down to the XML entries. Version 3 decrypts first and finds hashed blocks
 * inside, while version 4 authenticates the header and its blocks first and decrypts afterwards.
 * Both paths end in read_entries with a cipher for the protected values, whose settings come from
 * the outer header in version 3 and from inside the payload in version 4.
 */
#include "format/kdbx_reader.h"

#include <cstdint>
#include <optional>

#include "format/byte_reader.h"
#include "format/digest.h"
#include "format/inner_stream.h"
#include "format/kdbx_blocks.h"
#include "format/kdbx_errors.h"
#include "format/kdbx_header.h"
#include "format/kdbx_key.h"
#include "format/kdbx_payload.h"

namespace lockwren::format {
namespace {

using crypto::SecretString;

Error damaged() { return Error{kWrongPasswordOrDamaged}; }

Result<SecretString> inflate_if(const KdbxHeader& header, SecretString plain) {
  if (!header.gzip) return plain;
  return gunzip(plain.bytes());
}

Result<KdbxContent> read_version3(const KdbxHeader& header, std::string_view file,
                                  const FileKeys& keys) {
  Result<SecretString> plain = decrypt_payload(header.cipher, keys.cipher.bytes(), header.iv,
                                               file.substr(header.bytes.size()));
  if (!plain) return Error{plain.error()};
  const std::string_view payload = plain.value().bytes();
  // A wrong key yields other bytes here, which is how version 3 notices a wrong password, so this
  // comes before any block is read.
  if (!same_bytes(payload.substr(0, 32), header.stream_start_bytes)) return damaged();
  Result<SecretString> joined = read_hashed_blocks(payload.substr(32));
  if (!joined) return Error{joined.error()};
  Result<SecretString> xml = inflate_if(header, std::move(joined).value());
  if (!xml) return Error{xml.error()};
  InnerStreamCipher stream(header.inner_stream, header.protected_stream_key);
  return read_entries(xml.value().bytes(), stream);
}

struct InnerHeader {
  InnerStream stream = InnerStream::none;
  SecretString key;
  std::size_t size = 0;  // its bytes, before the XML
};

// Reads records up to id 0 and returns nothing if the data ends earlier or the stream kind is
// unknown. Records with other ids are skipped, and without id 1 the stream stays none.
std::optional<InnerHeader> read_inner_header(std::string_view plain) {
  ByteReader in(plain);
  InnerHeader inner;
  for (;;) {
    const std::optional<std::uint8_t> id = in.u8();
    const std::optional<std::uint32_t> size = id ? in.u32() : std::nullopt;
    const std::optional<std::string_view> data = size ? in.take(*size) : std::nullopt;
    if (!data) return std::nullopt;
    if (*id == 0) break;
    if (*id == 1) {
      if (data->size() != 4) return std::nullopt;
      const std::uint64_t kind = read_le(*data);
      if (kind == 2) {
        inner.stream = InnerStream::salsa20;
      } else if (kind == 3) {
        inner.stream = InnerStream::chacha20;
      } else if (kind != 0) {
        return std::nullopt;
      }
    } else if (*id == 2) {
      inner.key = SecretString(std::string(*data));
    }
  }
  // The offset lies just past the end record, so it is where the XML starts.
  inner.size = in.offset();
  return inner;
}

Result<KdbxContent> read_version4(const KdbxHeader& header, std::string_view file,
                                  const FileKeys& keys) {
  // Behind the header lie its hash and its MAC, 32 bytes each: with a 200-byte header the hash
  // starts at 200, the MAC at 232 and the blocks at 264. read_kdbx has checked that the file
  // reaches that far.
  const std::string_view rest = file.substr(header.bytes.size() + 64);
  const std::string_view header_mac = file.substr(header.bytes.size() + 32, 32);
  // The header's MAC key is derived like a block's, with the highest 64-bit number as its index.
  const SecretString header_key = block_hmac_key(keys.hmac.bytes(), UINT64_MAX);
  if (!same_bytes(hmac_sha256(header_key.bytes(), header.bytes), header_mac)) return damaged();
  Result<std::string> ciphertext = read_hmac_blocks(rest, keys.hmac.bytes());
  if (!ciphertext) return Error{ciphertext.error()};
  Result<SecretString> plain =
      decrypt_payload(header.cipher, keys.cipher.bytes(), header.iv, ciphertext.value());
  if (!plain) return Error{plain.error()};
  Result<SecretString> inflated = inflate_if(header, std::move(plain).value());
  if (!inflated) return Error{inflated.error()};
  const std::string_view payload = inflated.value().bytes();
  // The inner header is compressed along with the XML, so it can be read only after inflating.
  std::optional<InnerHeader> inner = read_inner_header(payload);
  if (!inner) return damaged();
  InnerStreamCipher stream(inner->stream, inner->key.bytes());
  return read_entries(payload.substr(inner->size), stream);
}

}  // namespace

Result<KdbxContent> read_kdbx(std::string_view file, std::string_view password,
                              std::string_view key_file) {
  Result<KdbxHeader> parsed = parse_header(file);
  if (!parsed) return Error{parsed.error()};
  const KdbxHeader& header = parsed.value();
  // parse_header has made sure of the hash only, not of the MAC behind it. Testing here spares the
  // costly derivation for a file cut short and keeps the substr calls of read_version4 in range.
  if (header.major >= 4 && file.size() < header.bytes.size() + 64) return damaged();
  Result<FileKeys> keys = derive_file_keys(header, password, key_file);
  if (!keys) return Error{keys.error()};
  return header.major >= 4 ? read_version4(header, file, keys.value())
                           : read_version3(header, file, keys.value());
}

}  // namespace lockwren::format
