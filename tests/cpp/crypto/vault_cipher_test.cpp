/*
 * Tests the AES-GCM functions against published vectors, then encrypt_data and decrypt_data, which
 * work on Base64 texts. The decoded data is a 12-byte nonce, the ciphertext and a 16-byte tag, and
 * several tests build or alter those bytes themselves to reach the refusals. The error cases
 * follow decrypt_data through its stages: the key, the Base64 of the data, the nonce, the
 * authentication and last the UTF-8 check of the plaintext. Errors are matched by their exact text
 * and, through LogCapture, by the log lines that go with them.
 */
#include "crypto/vault_cipher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/aes_gcm.h"
#include "crypto/base64.h"
#include "testing/hex.h"
#include "testing/log_capture.h"

namespace lockwren::crypto {
namespace {

using ::testing::ElementsAre;
using testing::from_hex;
using testing::hex_bytes;
using testing::LogCapture;
using testing::to_hex;

// Any 32 bytes will do as a master key: the cipher does not care where they came from.
const std::string kKey = base64::encode_padded(std::string(32, '\x5a'));
// Well formed, and only one bit per byte away from kKey, so a failure with it comes from
// authentication and not from decoding the key.
const std::string kOtherKey = base64::encode_padded(std::string(32, '\x5b'));

// Test cases 13 to 15 of McGrew and Viega's published GCM test vectors (AES-256, 96-bit IV, no
// AAD).
struct GcmVector {
  // The fields are hex. Ciphertext and tag stand apart here and are joined in the tests, because
  // seal writes the tag straight after the ciphertext.
  const char* key;
  const char* nonce;
  const char* plaintext;
  const char* ciphertext;
  const char* tag;
};
const GcmVector kGcmVectors[] = {
    {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
};

TEST(AesGcm, MatchesThePublishedVectorsAndRefusesAnyChangeOrShortTag) {
  for (const auto& v : kGcmVectors) {
    const auto key = hex_bytes(v.key);
    const auto nonce = hex_bytes(v.nonce);
    const aes_gcm::Key k(key.data(), 32);
    const aes_gcm::Nonce n(nonce.data(), 12);
    const std::string plaintext = from_hex(v.plaintext);

    // The caller provides the room for the tag: the first vector has no plaintext and still needs
    // 16 bytes.
    std::string sealed(plaintext.size() + aes_gcm::kTagSize, '\0');
    ASSERT_TRUE(aes_gcm::seal(k, n, plaintext, reinterpret_cast<std::uint8_t*>(sealed.data())));
    EXPECT_EQ(to_hex(sealed), std::string(v.ciphertext) + v.tag);

    // Takes its bytes by value, so that sealed survives for the next attempt, and hands the buffer
    // back so that the test can see what a refusal left in it.
    auto open = [&](std::string bytes) {
      const bool ok =
          aes_gcm::open_in_place(k, n, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
      return std::pair{ok, bytes};
    };
    const auto [opened, plain] = open(sealed);
    ASSERT_TRUE(opened);
    // The buffer keeps its full length after opening, tag area included, so only the front is
    // compared.
    EXPECT_EQ(plain.substr(0, plaintext.size()), plaintext);

    // A changed bit anywhere, or a tag cut short, is refused, and nothing of the plaintext that
    // OpenSSL wrote before checking the tag is left behind.
    const std::string wiped(sealed.size(), '\0');
    for (std::size_t i = 0; i < sealed.size(); ++i) {
      std::string tampered = sealed;
      tampered[i] = static_cast<char>(tampered[i] ^ 0x01);
      EXPECT_EQ(open(tampered), std::pair(false, wiped)) << i;
    }
    // For the first vector, which is nothing but a tag, these cuts leave 15, 12, 4 and 0 bytes,
    // all too few for a tag. For the longer ones enough bytes remain, but the last 16 are no
    // longer the right tag.
    for (const std::size_t cut : {1, 4, 12, 16}) {
      const std::string shorter = sealed.substr(0, sealed.size() - cut);
      EXPECT_EQ(open(shorter), std::pair(false, std::string(shorter.size(), '\0'))) << cut;
    }
  }
}

TEST(VaultCipher, DecryptsTheLayoutNonceCiphertextTag) {
  // Test case 14 as an encrypted-data text: its plaintext, 16 zero bytes, is valid UTF-8.
  const GcmVector& v = kGcmVectors[1];
  // Pins the stored format from outside: 12 + 16 + 16 = 44 bytes. A round trip alone would still
  // pass if both commands changed the layout together.
  const std::string text =
      base64::encode_padded(from_hex(std::string(v.nonce) + v.ciphertext + v.tag));
  const auto result = decrypt_data(text, base64::encode_padded(from_hex(v.key)));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), std::string(16, '\0'));
}

TEST(VaultCipher, RoundTripsAndLogs) {
  const std::string chinese =
      "\xE5\xAF\x86\xE7\xA0\x81\xE7\xAE\xA1\xE7\x90\x86\n"
      "\xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C\r\n\t{\"entries\":[]}";
  // Grows past 5 MiB. The line numbers make the text differ along its length, so a block repeated
  // or out of place would show.
  std::string large;
  for (int i = 0; large.size() < (5u << 20); ++i)
    large += "line " + std::to_string(i) + " \xE4\xB8\xAD\n";
  LogCapture log;
  for (const std::string& text : {std::string(), chinese, large}) {
    const auto sealed = encrypt_data(text, kKey);
    ASSERT_TRUE(sealed) << sealed.error();
    const std::size_t bytes = 12 + text.size() + 16;
    // Padded Base64 takes 4 characters for every 3 bytes begun. The empty text gives 28 bytes, (28
    // + 2) / 3 = 10 groups and so 40 characters; the one byte left over after 27 is why it ends in
    // two '='.
    EXPECT_EQ(sealed.value().size(), (bytes + 2) / 3 * 4);
    const auto opened = decrypt_data(sealed.value(), kKey);
    ASSERT_TRUE(opened) << opened.error();
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(opened.value() == text);
    EXPECT_THAT(log.lines_without_time(),
                ElementsAre("[INFO] encrypt_data called", "[INFO] Data encrypted successfully",
                            "[INFO] decrypt_data called", "[INFO] Data decrypted successfully"));
  }
  const auto empty = encrypt_data("", kKey);
  EXPECT_EQ(empty.value().size(), 40u);
  EXPECT_TRUE(empty.value().ends_with("=="));
  // A fresh nonce every time.
  EXPECT_NE(encrypt_data(chinese, kKey).value(), encrypt_data(chinese, kKey).value());
}

TEST(VaultCipher, AnyChangedByteOrAnotherKeyFailsAuthentication) {
  const std::string sealed_text =
      encrypt_data("{\"entries\":[{\"password\":\"x\"}]}", kKey).value();
  std::string sealed;
  // The changes are made to the decoded bytes and encoded again, so each attempt is valid Base64
  // and gets as far as authentication.
  ASSERT_TRUE(base64::decode_padded(sealed_text, sealed));
  LogCapture log;
  // Runs through the nonce (0 to 11), the ciphertext and the tag (the last 16), so a changed nonce
  // must be refused as well.
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string tampered = sealed;
    tampered[i] = static_cast<char>(tampered[i] ^ 0x80);
    const auto result = decrypt_data(base64::encode_padded(tampered), kKey);
    ASSERT_FALSE(result) << i;
    EXPECT_EQ(result.error(), "aead::Error") << i;
  }
  // Intact data under another key gives the same error as altered data, so a caller cannot tell
  // the two apart.
  const auto wrong_key = decrypt_data(sealed_text, kOtherKey);
  ASSERT_FALSE(wrong_key);
  EXPECT_EQ(wrong_key.error(), "aead::Error");
  // The loop never read the log, so its lines are still in the capture; the last one belongs to
  // the wrong key.
  EXPECT_THAT(log.lines_without_time().back(),
              "[ERROR] Decryption failed (wrong password?): aead::Error");
}

TEST(VaultCipher, DataTooShortForANonceOrATag) {
  LogCapture log;
  // Below 12 bytes there is no whole nonce; from 12 to 27 the tag is missing or cut short. At 28
  // both fit around an empty ciphertext, but the made-up tag does not match.
  for (std::size_t size = 0; size <= 28; ++size) {
    const auto result = decrypt_data(base64::encode_padded(std::string(size, '\x07')), kKey);
    ASSERT_FALSE(result) << size;
    const bool no_nonce = size < 12;
    const std::vector<std::string> lines = log.lines_without_time();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[INFO] decrypt_data called");
    if (no_nonce) {
      EXPECT_EQ(result.error(), "Invalid encrypted data") << size;
      // The log says more than the caller is told: ": too short" is only in the log line.
      EXPECT_EQ(lines[1], "[ERROR] Invalid encrypted data: too short");
    } else {
      EXPECT_EQ(result.error(), "aead::Error") << size;
      EXPECT_EQ(lines[1], "[ERROR] Decryption failed (wrong password?): aead::Error");
    }
  }
}

struct KeyCase {
  std::string key;
  std::string error;
  std::string log_prefix;
};

TEST(VaultCipher, KeyErrorsAreTheSameForBothCommands) {
  const std::string decode = "[ERROR] Failed to decode key: ";
  const std::string cipher = "[ERROR] Failed to create cipher: ";
  // A key fails either in decoding or, once decoded, for not being 32 bytes long; the empty text
  // decodes to no bytes and so fails in the second way. Symbols are given as decimal character
  // codes and offsets count from 0, so the space is symbol 32. In 43 symbols the last has two
  // spare bits that must be zero: Y is 011000, but Z is 011001 and is refused. A misplaced '=' is
  // named ahead of the wrong length of 45.
  const KeyCase cases[] = {
      {"", "Invalid Length", cipher},
      {base64::encode_padded(std::string(16, 'k')), "Invalid Length", cipher},
      {base64::encode_padded(std::string(33, 'k')), "Invalid Length", cipher},
      {"ISO7kkvFzh19GM8q B7patN3C3Y9HHsjlVTfEZ9T600Y=", "Invalid symbol 32, offset 16.", decode},
      {"ISO7kkvFzh19GM8qB7patN3C3Y9HHsjlVTfEZ9T600Y", "Invalid padding", decode},
      {"ISO7kkvFzh19GM8qB7patN3C3Y9HHsjlVTfEZ9T600Z=", "Invalid last symbol 90, offset 42.",
       decode},
      {"ISO7kkvFzh19GM8qB7patN3C3Y9HHsjlVTfEZ9T600Y=A", "Invalid symbol 61, offset 43.", decode},
      {"ISO7kkvFzh19GM8qB7patN3C3Y9HHsjlVTfEZ9T600YAA", "Invalid input length: 45", decode},
  };
  // Made before the capture starts, so that the first case reads only its own lines.
  const std::string some_data = encrypt_data("x", kKey).value();
  LogCapture log;
  for (const auto& c : cases) {
    const auto encrypted = encrypt_data("x", c.key);
    ASSERT_FALSE(encrypted) << c.key;
    EXPECT_EQ(encrypted.error(), c.error);
    EXPECT_THAT(log.lines_without_time(),
                ElementsAre("[INFO] encrypt_data called", c.log_prefix + c.error));

    // The key is looked at before the data, however broken the data is.
    for (const std::string& data : {some_data, std::string("not base64")}) {
      const auto decrypted = decrypt_data(data, c.key);
      ASSERT_FALSE(decrypted) << c.key;
      EXPECT_EQ(decrypted.error(), c.error);
      EXPECT_THAT(log.lines_without_time(),
                  ElementsAre("[INFO] decrypt_data called", c.log_prefix + c.error));
    }
  }
}

TEST(VaultCipher, MalformedEncryptedDataIsNamedAsSuch) {
  // The key is good here, so decoding gets as far as the data. Five symbols are one more than a
  // group of four, and a single symbol holds 6 bits, less than a byte, so no padding could
  // complete it. In the last case B is 000001 and sets a spare bit.
  const std::pair<std::string, std::string> cases[] = {
      {"AAAA AAA", "Invalid symbol 32, offset 4."},
      {"AAAAAAAAAAAAAAAAAAAAAAA", "Invalid padding"},
      {"AAAAA", "Invalid input length: 5"},
      {"AAAAAAAAAAAAAAAAAAAAAAB=", "Invalid last symbol 66, offset 22."},
  };
  LogCapture log;
  for (const auto& [data, error] : cases) {
    const auto result = decrypt_data(data, kKey);
    ASSERT_FALSE(result) << data;
    EXPECT_EQ(result.error(), error);
    EXPECT_THAT(log.lines_without_time(),
                ElementsAre("[INFO] decrypt_data called",
                            "[ERROR] Failed to decode encrypted data: " + error));
  }
}

TEST(VaultCipher, AuthenticPlaintextThatIsNotUtf8IsRefused) {
  // 0xFF can never start a character, so one byte is at fault. E4 B8 opens a character of three
  // bytes: followed by z it is an invalid sequence of two bytes, while at the end of the text it
  // counts as incomplete.
  const std::pair<std::string, std::string> cases[] = {
      {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"x\xE4\xB8z", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"abc\xE4\xB8", "incomplete utf-8 byte sequence from index 3"},
  };
  std::string raw_key;
  ASSERT_TRUE(base64::decode_padded(kKey, raw_key));
  const auto* key = reinterpret_cast<const std::uint8_t*>(raw_key.data());
  LogCapture log;
  for (const auto& [plaintext, error] : cases) {
    // nonce || ciphertext || tag, sealed directly so that the plaintext can be any bytes.
    std::string sealed(12 + plaintext.size() + 16, '\x42');
    auto* out = reinterpret_cast<std::uint8_t*>(sealed.data());
    // The first 12 bytes keep their 0x42 filling and serve as the nonce; ciphertext and tag go in
    // behind them, so the nonce is not overwritten while in use.
    ASSERT_TRUE(aes_gcm::seal(aes_gcm::Key(key, 32), aes_gcm::Nonce(out, 12), plaintext, out + 12));

    const auto result = decrypt_data(base64::encode_padded(sealed), kKey);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), error);
    // Success is logged once the tag has been accepted, before the UTF-8 check, so this refusal
    // leaves a success line followed by an error line.
    EXPECT_THAT(log.lines_without_time(),
                ElementsAre("[INFO] decrypt_data called", "[INFO] Data decrypted successfully",
                            "[ERROR] Failed to convert decrypted data to UTF-8: " + error));
  }
}

}  // namespace
}  // namespace lockwren::crypto
