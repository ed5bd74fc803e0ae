/*
 * Reads a KDBX outer header in two stages: a loop walks the records of id, size and data and hands
 * each to a switch that checks its shape and stores it, then checks after the loop judge the
 * fields together. A refused field does not stop the walk, because the end of the header, and for
 * version 4 the hash behind it, must be found first. Version 4 brings its key parameters in a
 * nested dictionary, version 3 in plain fields; both fill the same KdfParameters, so one bounds
 * check serves both.
 */
#include "format/kdbx_header.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "format/byte_reader.h"
#include "format/digest.h"
#include "format/kdbx_errors.h"

namespace lockwren::format {
namespace {

constexpr std::uint32_t kSignature1 = 0x9AA2D903;
constexpr std::uint32_t kSignature2 = 0xB54BFB67;

// Identifiers as the file stores them (the bytes of the UUID in order).
constexpr std::string_view kAesCipher =
    "\x31\xc1\xf2\xe6\xbf\x71\x43\x50\xbe\x58\x05\x21\x6a\xfc\x5a\xff";
constexpr std::string_view kChaChaCipher =
    "\xd6\x03\x8a\x2b\x8b\x6f\x4c\xb5\xa5\x24\x33\x9a\x31\xdb\xb5\x9a";
constexpr std::string_view kTwofishCipher =
    "\xad\x68\xf2\x9f\x57\x6f\x4b\xb9\xa3\x6a\xd4\x7a\xf9\x65\x34\x6c";
constexpr std::string_view kAesKdf =
    "\xc9\xd9\xf3\x9a\x62\x8a\x44\x60\xbf\x74\x0d\x08\xc1\x8a\x4f\xea";
constexpr std::string_view kAesKdf4 =
    "\x7c\x02\xbb\x82\x79\xa7\x4a\xc0\x92\x7d\x11\x4a\x00\x64\x82\x38";
constexpr std::string_view kArgon2d =
    "\xef\x63\x6d\xdf\x8c\x29\x44\x4b\x91\xf7\xa9\xa4\x03\xe3\x0a\x0c";
constexpr std::string_view kArgon2id =
    "\x9e\x29\x8b\x19\x56\xdb\x47\x73\xb2\x3d\xfc\x3e\xc6\xf0\xa1\xe6";

// The ids as they stand in the one-byte tag of each field. The enum is unscoped, so the raw byte
// can be compared and switched on without a cast; ids not listed reach the default case of
// read_field.
enum Field : std::uint8_t {
  end_of_header = 0,
  cipher_id = 2,
  compression = 3,
  master_seed = 4,
  transform_seed = 5,
  transform_rounds = 6,
  encryption_iv = 7,
  protected_stream_key = 8,
  stream_start_bytes = 9,
  inner_random_stream = 10,
  kdf_parameters = 11,
};

Error damaged() { return Error{kWrongPasswordOrDamaged}; }

// A KDBX 4 variant dictionary: typed values by name. Only the types KDF parameters use are kept.
struct Variant {
  std::uint8_t type;
  // A view, not a copy: whatever must last beyond the parse is copied into a std::string by the
  // caller.
  std::string_view value;
};

// Reads entries until a type byte of 0 and fails on a dictionary that ends without one. Entries of
// every type are stored, and the two accessors below decide which types count. A name given twice
// keeps its last value.
std::optional<std::map<std::string, Variant, std::less<>>> read_dictionary(std::string_view bytes) {
  ByteReader in(bytes);
  const std::optional<std::uint16_t> version = in.u16();
  // Only the high byte of the version must match: 0x0100 and 0x0123 both shift to 1 and pass,
  // 0x0200 shifts to 2 and fails.
  if (!version || (*version >> 8) != 1) return std::nullopt;
  std::map<std::string, Variant, std::less<>> items;
  for (;;) {
    const std::optional<std::uint8_t> type = in.u8();
    if (!type) return std::nullopt;
    if (*type == 0) return items;
    const std::optional<std::uint32_t> name_size = in.u32();
    // Each read runs only if the one before it succeeded, so the single test of value below covers
    // all four.
    const std::optional<std::string_view> name = name_size ? in.take(*name_size) : std::nullopt;
    const std::optional<std::uint32_t> value_size = name ? in.u32() : std::nullopt;
    const std::optional<std::string_view> value = value_size ? in.take(*value_size) : std::nullopt;
    if (!value) return std::nullopt;
    items[std::string(*name)] = Variant{*type, *value};
  }
}

// Gives a number only when type and width agree: 0x04 with four bytes or 0x05 with eight. A
// mismatch looks like a missing entry, which read_kdf_parameters answers as damage.
std::optional<std::uint64_t> unsigned_item(const std::map<std::string, Variant, std::less<>>& items,
                                           std::string_view name) {
  const auto found = items.find(name);
  if (found == items.end()) return std::nullopt;
  const Variant& item = found->second;
  if ((item.type == 0x04 && item.value.size() == 4) ||
      (item.type == 0x05 && item.value.size() == 8)) {
    return read_le(item.value);
  }
  return std::nullopt;
}

std::optional<std::string_view> bytes_item(const std::map<std::string, Variant, std::less<>>& items,
                                           std::string_view name) {
  const auto found = items.find(name);
  if (found == items.end() || found->second.type != 0x42) return std::nullopt;
  return found->second.value;
}

// Picks the algorithm by $UUID, then checks presence and shape only. Costs that are too high pass
// here and are left to within_bounds, so the user is told of the range and not of damage. On an
// error kdf may be partly filled.
Status read_kdf_parameters(std::string_view bytes, KdfParameters& kdf) {
  const auto items = read_dictionary(bytes);
  if (!items) return damaged();
  const std::optional<std::string_view> uuid = bytes_item(*items, "$UUID");
  if (!uuid) return damaged();
  if (*uuid == kAesKdf || *uuid == kAesKdf4) {
    kdf.kdf = Kdf::aes;
    const std::optional<std::uint64_t> rounds = unsigned_item(*items, "R");
    const std::optional<std::string_view> seed = bytes_item(*items, "S");
    // The seed becomes the AES-256 key of the derivation, so it must be exactly 32 bytes.
    if (!rounds || !seed || seed->size() != 32) return damaged();
    kdf.rounds = *rounds;
    kdf.seed = std::string(*seed);
    return ok_status();
  }
  if (*uuid != kArgon2d && *uuid != kArgon2id) return Error{kUnsupportedKdf};
  kdf.kdf = *uuid == kArgon2d ? Kdf::argon2d : Kdf::argon2id;
  const std::optional<std::string_view> salt = bytes_item(*items, "S");
  const std::optional<std::uint64_t> parallelism = unsigned_item(*items, "P");
  const std::optional<std::uint64_t> memory = unsigned_item(*items, "M");
  const std::optional<std::uint64_t> iterations = unsigned_item(*items, "I");
  const std::optional<std::uint64_t> version = unsigned_item(*items, "V");
  if (!salt || !parallelism || !memory || !iterations || !version) return damaged();
  if (*version != 0x10 && *version != 0x13) return damaged();
  kdf.seed = std::string(*salt);
  // Clamped, not just cast: 4294967297 would wrap to 1 and pass the bound of 64, while the clamped
  // 4294967295 is still refused by within_bounds.
  kdf.parallelism = static_cast<std::uint32_t>(std::min<std::uint64_t>(*parallelism, UINT32_MAX));
  kdf.memory = *memory;
  kdf.iterations = *iterations;
  kdf.version = static_cast<std::uint32_t>(*version);
  // These two are optional: without them the strings stay empty and Argon2 gets zero lengths.
  if (const auto secret = bytes_item(*items, "K")) kdf.secret = std::string(*secret);
  if (const auto associated = bytes_item(*items, "A")) kdf.associated = std::string(*associated);
  return ok_status();
}

// Upper bounds only, and inclusive: 100 iterations pass, 101 do not. Just the costs of the chosen
// algorithm are looked at.
bool within_bounds(const KdfParameters& kdf) {
  if (kdf.kdf == Kdf::aes) return kdf.rounds <= kMaxAesRounds;
  return kdf.memory <= kMaxArgon2Memory && kdf.iterations <= kMaxArgon2Iterations &&
         kdf.parallelism <= kMaxArgon2Parallelism;
}

// Checks and stores one field. Fields that belong to the other major version are refused, so a
// version 4 file cannot set its key parameters or inner stream through the version 3 fields. Ids
// it does not know succeed without effect.
Status read_field(std::uint8_t id, std::string_view data, KdbxHeader& header) {
  const bool v4 = header.major >= 4;
  switch (id) {
    case cipher_id:
      if (data == kAesCipher) {
        header.cipher = Cipher::aes256_cbc;
      } else if (data == kChaChaCipher) {
        header.cipher = Cipher::chacha20;
      } else if (data == kTwofishCipher) {
        return Error{kTwofishRefused};
      } else {
        return Error{kUnsupportedCipher};
      }
      return ok_status();
    case compression:
      if (data.size() != 4 || read_le(data) > 1) return damaged();
      header.gzip = read_le(data) == 1;
      return ok_status();
    case master_seed:
      if (data.size() != 32) return damaged();
      header.master_seed = std::string(data);
      return ok_status();
    case transform_seed:
      if (v4 || data.size() != 32) return damaged();
      header.kdf.kdf = Kdf::aes;
      header.kdf.seed = std::string(data);
      return ok_status();
    case transform_rounds:
      if (v4 || data.size() != 8) return damaged();
      header.kdf.rounds = read_le(data);
      return ok_status();
    case encryption_iv:
      // The length cannot be judged yet, because the cipher field may come later; parse_header
      // checks it after the loop.
      header.iv = std::string(data);
      return ok_status();
    case protected_stream_key:
      if (v4) return damaged();
      header.protected_stream_key = std::string(data);
      return ok_status();
    case stream_start_bytes:
      if (v4 || data.size() != 32) return damaged();
      header.stream_start_bytes = std::string(data);
      return ok_status();
    case inner_random_stream:
      if (v4 || data.size() != 4) return damaged();
      switch (read_le(data)) {
        case 0:
          header.inner_stream = InnerStream::none;
          break;
        case 2:
          header.inner_stream = InnerStream::salsa20;
          break;
        case 3:
          header.inner_stream = InnerStream::chacha20;
          break;
        default:
          return damaged();
      }
      return ok_status();
    case kdf_parameters:
      if (!v4) return damaged();
      return read_kdf_parameters(data, header.kdf);
    default:
      return ok_status();  // comments, public custom data and fields of later versions
  }
}

}  // namespace

Result<KdbxHeader> parse_header(std::string_view file) {
  if (file.size() > kMaxFileSize) return Error{kFileTooLarge};
  ByteReader in(file);
  const std::optional<std::uint32_t> signature1 = in.u32();
  const std::optional<std::uint32_t> signature2 = in.u32();
  // A file too short for both signatures leaves an empty optional, which is unequal to any number,
  // so it is refused here too.
  if (signature1 != kSignature1 || signature2 != kSignature2) return Error{kNotKdbx};
  KdbxHeader header;
  const std::optional<std::uint16_t> minor = in.u16();
  const std::optional<std::uint16_t> major = in.u16();
  if (!minor || !major) return damaged();
  if (*major != 3 && *major != 4) return Error{kVersionUnsupported};
  header.major = *major;
  header.minor = *minor;

  std::optional<std::string> refusal;  // the first field refused, told once the hash is checked
  bool seen_cipher = false;
  bool seen_kdf = false;
  for (;;) {
    const std::optional<std::uint8_t> id = in.u8();
    std::optional<std::uint32_t> size;
    // Version 4 sizes take four bytes, version 3 sizes two: a 32-byte seed fills 1 + 4 + 32 = 37
    // bytes in one and 35 in the other.
    if (id && header.major >= 4) {
      size = in.u32();
    } else if (id) {
      const std::optional<std::uint16_t> short_size = in.u16();
      if (short_size) size = *short_size;
    }
    const std::optional<std::string_view> data = size ? in.take(*size) : std::nullopt;
    if (!data) return damaged();
    if (*id == end_of_header) break;
    // Cipher and rounds have defaults that look like real values, so only these flags can tell
    // that a field was absent.
    if (*id == cipher_id) seen_cipher = true;
    if (*id == kdf_parameters || *id == transform_rounds) seen_kdf = true;
    Status read = read_field(*id, *data, header);
    if (!read && !refusal) refusal = read.error();
  }
  // The end field's data was taken before the loop broke, so the view covers that field as well.
  // The caller must keep file alive as long as the header.
  header.bytes = file.substr(0, in.offset());
  // A KDBX 4 header whose hash does not match is damaged, whatever its fields say.
  if (header.major >= 4 &&
      (file.size() < header.bytes.size() + 32 ||
       !same_bytes(sha256(header.bytes), file.substr(header.bytes.size(), 32)))) {
    return damaged();
  }
  if (refusal) return Error{*refusal};

  const std::size_t iv_size = header.cipher == Cipher::chacha20 ? 12 : 16;
  // A field that never came left an empty string, so the size tests also catch missing ones. The
  // IV is 12 bytes for ChaCha20 and 16 for AES-CBC; an Argon2 salt needs at least 8 bytes.
  if (!seen_cipher || !seen_kdf || header.master_seed.empty() || header.iv.size() != iv_size ||
      header.kdf.seed.size() < (header.kdf.kdf == Kdf::aes ? 32u : 8u)) {
    return damaged();
  }
  if (header.major == 3 &&
      (header.stream_start_bytes.empty() ||
       (header.inner_stream != InnerStream::none && header.protected_stream_key.empty()))) {
    return damaged();
  }
  // The later narrowing of memory and iterations to 32 bits in the Argon2 call relies on this
  // check.
  if (!within_bounds(header.kdf)) return Error{kKeyParametersOutOfRange};
  return header;
}

}  // namespace lockwren::format
