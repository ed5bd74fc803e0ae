#include "crypto/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace lockwren::crypto::base64 {
namespace {

struct DecodeCase {
  std::string text;
  std::string expected;  // the decoded bytes, or the error text when `fails`
  bool fails;
};

std::string decode_or_error(Status (*decode)(std::string_view, std::string&),
                            std::string_view text) {
  std::string out = "stale";
  const Status status = decode(text, out);
  if (status) return out;
  EXPECT_TRUE(out.empty()) << "a failed decode leaves its output empty: " << text;
  return status.error();
}

TEST(Base64, EncodesTheRfc4648Examples) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(encode_padded(bytes), text);
    std::string unpadded = text;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    EXPECT_EQ(encode_unpadded(bytes), unpadded);
  }
}

TEST(Base64, EveryLengthRoundTripsInBothFormsAndInPlace) {
  std::string bytes;
  for (int n = 0; n < 70; ++n) {
    std::string out;
    ASSERT_TRUE(decode_padded(encode_padded(bytes), out)) << n;
    EXPECT_EQ(out, bytes);
    ASSERT_TRUE(decode_unpadded(encode_unpadded(bytes), out)) << n;
    EXPECT_EQ(out, bytes);
    // Encoded where the bytes lie, at the end of the text's own buffer.
    std::string buffer(padded_length(bytes.size()), '?');
    buffer.replace(buffer.size() - bytes.size(), bytes.size(), bytes);
    encode_padded_in_place(buffer, bytes.size());
    EXPECT_EQ(buffer, encode_padded(bytes)) << n;
    bytes.push_back(static_cast<char>(n * 37 + 11));
  }
}

TEST(Base64, PaddedDecodingIsStrictWithTheFourErrorTexts) {
  const DecodeCase cases[] = {
      {"", "", false},
      {"Zg==", "f", false},
      {"Zm8=", "fo", false},
      {"Zm9vYmFy", "foobar", false},
      // Characters outside the alphabet, and "=" anywhere but the final padding.
      {"Zm9v YmFy", "Invalid symbol 32, offset 4.", true},
      {"Zm9vYmFy\n", "Invalid symbol 10, offset 8.", true},
      {"Zm-v", "Invalid symbol 45, offset 2.", true},
      {"Zm_v", "Invalid symbol 95, offset 2.", true},
      {"Zm9v\xC3\xA9xx", "Invalid symbol 195, offset 4.", true},
      {"Zg==Zg==", "Invalid symbol 61, offset 2.", true},
      {"=Zg=", "Invalid symbol 61, offset 0.", true},
      {"Zm9v=", "Invalid symbol 61, offset 4.", true},  // no padding after a full group
      {"Z===", "Invalid symbol 61, offset 1.", true},   // a lone symbol takes no padding
      {"Zg===", "Invalid symbol 61, offset 4.", true},  // one "=" more than the group needs
      {"====", "Invalid symbol 61, offset 0.", true},
      {"Zm9v Y", "Invalid symbol 32, offset 4.", true},  // a bad symbol is named first
      // A lone symbol at the end.
      {"Z", "Invalid input length: 1", true},
      {"Zm9vY", "Invalid input length: 5", true},
      // Missing or incomplete padding.
      {"Zg", "Invalid padding", true},
      {"Zm8", "Invalid padding", true},
      {"Zg=", "Invalid padding", true},
      {"ISO7kkvFzh19GM8qB7patN3C3Y9HHsjlVTfEZ9T600Y", "Invalid padding", true},
      {"Zh", "Invalid padding", true},  // padding is checked before the unused bits
      // Unused bits of the last symbol set.
      {"Zh==", "Invalid last symbol 104, offset 1.", true},
      {"Zm9=", "Invalid last symbol 57, offset 2.", true},
      {"Zm9vYh==", "Invalid last symbol 104, offset 5.", true},
  };
  for (const auto& c : cases) {
    const std::string got = decode_or_error(&decode_padded, c.text);
    EXPECT_EQ(got, c.expected) << "input: " << c.text;
  }
}

TEST(Base64, UnpaddedDecodingAcceptsOnlyTheCanonicalForm) {
  const DecodeCase cases[] = {
      {"", "", false},
      {"Zg", "f", false},
      {"Zm8", "fo", false},
      {"Zm9v", "foo", false},
      {"c2FsdHNhbHQ", "saltsalt", false},
      {"Zg==", "invalid Base64 encoding", true},
      {"Zg=", "invalid Base64 encoding", true},
      {"Z", "invalid Base64 encoding", true},
      {"Zm9vY", "invalid Base64 encoding", true},
      {"Zh", "invalid Base64 encoding", true},
      {"Zm9", "invalid Base64 encoding", true},
      {"c2FsdHNhbHR", "invalid Base64 encoding", true},
      {"Zm.v", "invalid Base64 encoding", true},
      {"Zm-v", "invalid Base64 encoding", true},
      {"Zm9v Zg", "invalid Base64 encoding", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_or_error(&decode_unpadded, c.text), c.expected) << "input: " << c.text;
  }
}

}  // namespace
}  // namespace lockwren::crypto::base64
