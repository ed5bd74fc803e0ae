// read_kdbx on a 10,000-entry KDBX 4 database (100 groups of 100 entries, each with a protected
// password, a custom field and two older versions), through the same dispatch as the window's
// bridge: Base64 decoding, the HMAC blocks, AES-256-CBC, GZip, the inner stream, the XML and the
// JSON answer. The file is written here with a one-round AES-KDF, so the row is the import apart
// from the key derivation, whose cost the database's own parameters set.
//
//   BUILD/bench/lockwren_bench --benchmark_filter=ReadKdbx
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "crypto/base64.h"
#include "format/digest.h"
#include "format/inner_stream.h"
#include "format/kdbx_blocks.h"
#include "format/kdbx_header.h"
#include "format/kdbx_key.h"
#include "main/command_table.h"
#include "testing/gzip.h"

namespace {

namespace format = lockwren::format;
namespace base64 = lockwren::crypto::base64;

// Multiplied by kEntriesPerGroup this gives the 10,000 in the benchmark's name, so the name has to
// follow a change to either.
constexpr int kGroups = 100;
constexpr int kEntriesPerGroup = 100;
constexpr const char* kPassword = "bench password";

// Little-endian bytes of the value, lowest first: le(3, 4) gives 03 00 00 00. The size may be at
// most 8, since a 64-bit value cannot be shifted further.
std::string le(std::uint64_t value, int size) {
  std::string out(static_cast<std::size_t>(size), '\0');
  for (int i = 0; i < size; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

// One layout serves the outer and the inner header: an id byte, a 4-byte length, then the data. An
// empty field still takes 5 bytes.
std::string field(std::uint8_t id, const std::string& data) {
  return std::string(1, static_cast<char>(id)) + le(data.size(), 4) + data;
}

// An entry of the KDF dictionary, where name and value each carry their own length: "R" with its
// 8-byte value takes 1 + 4 + 1 + 4 + 8 = 18 bytes.
std::string item(std::uint8_t type, const std::string& name, const std::string& value) {
  return std::string(1, static_cast<char>(type)) + le(name.size(), 4) + name + le(value.size(), 4) +
         value;
}

std::string header() {
  const std::string aes_cipher("\x31\xc1\xf2\xe6\xbf\x71\x43\x50\xbe\x58\x05\x21\x6a\xfc\x5a\xff");
  const std::string aes_kdf("\xc9\xd9\xf3\x9a\x62\x8a\x44\x60\xbf\x74\x0d\x08\xc1\x8a\x4f\xea");
  // The explicit length 2 is needed because the text starts with a zero byte, at which a plain C
  // string would end. The single zero byte at the end closes the dictionary.
  const std::string kdf = std::string("\x00\x01", 2) + item(0x42, "$UUID", aes_kdf) +
                          item(0x05, "R", le(1, 8)) + item(0x42, "S", std::string(32, 's')) +
                          std::string(1, '\0');
  // Field 3 announces GZip and field 7 holds the IV, so both must agree with what database() does
  // to the payload.
  return le(0x9AA2D903, 4) + le(0xB54BFB67, 4) + le(0, 2) + le(4, 2) + field(2, aes_cipher) +
         field(3, le(1, 4)) + field(4, std::string(32, 'm')) + field(7, std::string(16, 'i')) +
         field(11, kdf) + field(0, "\r\n\r\n");
}

std::string aes_cbc(const std::string& key, const std::string& iv, const std::string& plain) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  // CBC padding adds 1 to 16 bytes, so 32 bytes of input become 48. The buffer has room for the
  // largest case and is cut to the real length afterwards.
  std::string out(plain.size() + 16, '\0');
  int written = 0;
  int last = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  EVP_EncryptUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx.get(), o + written, &last);
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

std::string xml_document(format::InnerStreamCipher& stream) {
  // Takes a copy because apply() encrypts in place. The keystream runs on from one value to the
  // next, so a value can be recovered only at the same position in the stream. Base64 keeps the
  // encrypted bytes legal in XML.
  auto protect = [&stream](std::string value) {
    stream.apply(value);
    return base64::encode_padded(value);
  };
  // KDBX 4 stores a time as the Base64 of an 8-byte count of seconds since the start of year 1.
  const std::string time = base64::encode_padded(le(63'850'000'000, 8));
  // Fields shared by an entry and its older versions. The title goes in unescaped, so it must hold
  // no XML markup.
  auto version = [&](const std::string& title, const std::string& password) {
    return "<Times><CreationTime>" + time + "</CreationTime><LastModificationTime>" + time +
           "</LastModificationTime></Times><String><Key>Title</Key><Value>" + title +
           "</Value></String><String><Key>UserName</Key><Value>user@example.com</Value></String>"
           "<String><Key>Password</Key><Value Protected=\"True\">" +
           protect(password) + "</Value></String>";
  };
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><KeePassFile><Meta><Generator>bench"
      "</Generator></Meta><Root><Group><Name>Root</Name>";
  for (int g = 0; g < kGroups; ++g) {
    xml += "<Group><Name>分组 " + std::to_string(g) + "</Name>";
    for (int e = 0; e < kEntriesPerGroup; ++e) {
      // Numbers run on across groups: group 3, entry 7 is 307. Every title is therefore different,
      // and so are the passwords built from it.
      const std::string title = "条目 " + std::to_string(g * kEntriesPerGroup + e);
      xml += "<Entry><Tags>bench;kdbx</Tags><History><Entry>" + version(title, "old-1-" + title) +
             "</Entry><Entry>" + version(title, "old-2-" + title) + "</Entry></History>" +
             version(title, "password-" + title) +
             "<String><Key>URL</Key><Value>https://site.example/login</Value></String>"
             "<String><Key>Notes</Key><Value>line one\nline two</Value></String>"
             "<String><Key>PIN</Key><Value Protected=\"True\">" +
             protect("1234") + "</Value></String></Entry>";
    }
    xml += "</Group>";
  }
  return xml + "</Group></Root></KeePassFile>";
}

// The whole database file.
std::string database() {
  const std::string head = header();
  // The header is read back with the program's own parser, so the keys come from the very seed and
  // KDF settings written into the file.
  const auto parsed = format::parse_header(head + format::sha256(head));
  if (!parsed.ok()) std::abort();
  auto keys = format::derive_file_keys(parsed.value(), kPassword, "");
  if (!keys.ok()) std::abort();
  const std::string inner_key(64, 'k');
  format::InnerStreamCipher stream(format::InnerStream::chacha20, inner_key);
  // The inner header tells the reader how to undo the protected values: stream 3 is ChaCha20, with
  // the same key as the cipher above. It goes before the XML and is compressed and encrypted with
  // it.
  const std::string inner = field(1, le(3, 4)) + field(2, inner_key) + field(0, "");
  const std::string ciphertext = aes_cbc(keys.value().cipher.bytes(), std::string(16, 'i'),
                                         lockwren::testing::gzip(inner + xml_document(stream)));
  const std::string& hmac_base = keys.value().hmac.bytes();
  // The header's HMAC uses the key for block index UINT64_MAX, a number the data blocks, counted
  // from 0, do not reach.
  std::string file =
      head + format::sha256(head) +
      format::hmac_sha256(format::block_hmac_key(hmac_base, UINT64_MAX).bytes(), head);
  std::uint64_t index = 0;
  constexpr std::size_t kBlock = 1 << 20;
  // Only an empty block, which marks the end, stops the loop. A ciphertext of 2.5 MiB gives blocks
  // of 1, 1 and 0.5 MiB, then an empty one with index 3. By then start is past the end, where
  // substr would throw, hence the test.
  for (std::size_t start = 0;; start += kBlock, ++index) {
    const std::string block = start < ciphertext.size() ? ciphertext.substr(start, kBlock) : "";
    const std::string size = le(block.size(), 4);
    // The HMAC covers the index although the file does not store it, so a block moved to another
    // place no longer matches.
    file += format::hmac_sha256(format::block_hmac_key(hmac_base, index).bytes(),
                                le(index, 8) + size + block) +
            size + block;
    if (block.empty()) return file;
  }
}

void BM_ReadKdbx10000Entries(benchmark::State& state) {
  // The database and the call's JSON are built once, outside the timed loop.
  const std::string file = database();
  const std::string args =
      nlohmann::json{{"data", base64::encode_padded(file)}, {"password", kPassword}}.dump();
  std::size_t entries = 0;
  for (auto _ : state) {
    const lockwren::CommandAnswer answer = lockwren::handle_call("read_kdbx", args);
    if (!answer.ok) {
      // SkipWithError does not leave the loop by itself, so the return has to.
      state.SkipWithError(answer.error.c_str());
      return;
    }
    entries = answer.value["entries"].size();
    benchmark::DoNotOptimize(answer.value);
  }
  // Shown beside the time so that an import that lost entries does not pass for a fast one.
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1 << 20);
}
BENCHMARK(BM_ReadKdbx10000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
