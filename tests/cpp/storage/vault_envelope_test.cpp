#include "storage/vault_envelope.h"

#include <gtest/gtest.h>

#include <string>

namespace lockwren::storage {
namespace {

struct EnvelopeCase {
  std::string text;
  // What JSON.parse(text).salt reads as: the text, "null" for anything but a string (written
  // as null here, never a salt of the cases), or kEnvelopeNotJson.
  std::string salt;
};

const EnvelopeCase kEnvelopeCases[] = {
    {R"({"salt":"c2FsdA","encryptedData":"ZW5j"})", "c2FsdA"},
    {" {\n\"encryptedData\" : \"ZW5j\" ,\t\"salt\":\"c2FsdA\"}\r\n", "c2FsdA"},
    {R"({"salt":"","encryptedData":""})", ""},
    {R"({"salt":"密码"})", "密码"},
    // the last member of a name counts, whatever it holds
    {R"({"salt":"a","salt":"b"})", "b"},
    {R"({"salt":"a","salt":1})", "null"},
    {R"({"salt":1,"salt":"a"})", "a"},
    {R"({"salt":"a","salt":{"salt":"x"}})", "null"},
    // escapes, in values and names
    {R"({"salt":"c2\/FsdA"})", "c2/FsdA"},
    {R"({"salt":"\u0063\"\\"})", "c\"\\"},
    {R"({"s\u0061lt":"c2FsdA"})", "c2FsdA"},
    // not a string, not at the top, not an object
    {R"({"salt":null,"encryptedData":"ZW5j"})", "null"},
    {R"({"salt":12,"encryptedData":"ZW5j"})", "null"},
    {R"({"salt":["c2FsdA"]})", "null"},
    {R"({"encryptedData":"ZW5j"})", "null"},
    {R"({"inner":{"salt":"c2FsdA"}})", "null"},
    {R"({"inner":["salt","c2FsdA"]})", "null"},
    {R"([{"salt":"c2FsdA"}])", "null"},
    {R"(["salt","c2FsdA"])", "null"},
    {R"("salt")", "null"},
    {"{}", "null"},
    {" 7 ", "null"},
    // not JSON
    {"", kEnvelopeNotJson},
    {"salt=c2FsdA", kEnvelopeNotJson},
    {R"({"salt":"c2FsdA"} x)", kEnvelopeNotJson},
    {R"({"salt":"c2FsdA"}{"salt":"x"})", kEnvelopeNotJson},
    {R"({"salt":"c2FsdA",})", kEnvelopeNotJson},
    {R"({"salt":"c2FsdA")", kEnvelopeNotJson},
    {R"({"salt" "c2FsdA"})", kEnvelopeNotJson},
    {R"({salt:"c2FsdA"})", kEnvelopeNotJson},
    {"{\"salt\":\"c2F\tsdA\"}", kEnvelopeNotJson},  // a control character inside a string
    {R"({"salt":"c2FsdA\"})", kEnvelopeNotJson},
    {R"({"salt":"c2FsdA","encryptedData":"ZW5j)", kEnvelopeNotJson},
};

std::string read_salt(const std::string& text) {
  std::string unescaped;
  const auto salt = envelope_member(text, "salt", unescaped);
  if (!salt.ok()) return salt.error();
  return salt.value() ? std::string(*salt.value()) : "null";
}

TEST(VaultEnvelope, AMemberReadsAsThePagesJsonParseReadsIt) {
  for (const EnvelopeCase& c : kEnvelopeCases) {
    EXPECT_EQ(read_salt(c.text), c.salt) << c.text;
  }
}

TEST(VaultEnvelope, AnEnvelopeAsTheProgramWritesItIsReadInPlace) {
  const std::string text =
      R"({"salt":"c2FsdA","encryptedData":")" + std::string(1 << 20, 'A') + R"("})";
  std::string unescaped;
  const auto encrypted = envelope_member(text, "encryptedData", unescaped);
  ASSERT_TRUE(encrypted.ok() && encrypted.value());
  EXPECT_EQ(encrypted.value()->data(), text.data() + text.size() - (std::size_t{1} << 20) - 2);
  EXPECT_EQ(encrypted.value()->size(), std::size_t{1} << 20);
  EXPECT_TRUE(unescaped.empty());
}

// The control characters that JSON refuses inside a string are found wherever they stand in a
// long text, and the characters around them are not taken for them.
TEST(VaultEnvelope, AControlCharacterAnywhereInALongTextIsNotJson) {
  const std::string plain = "AZaz09+/ ~\x7f" + std::string("\xc3\xa9\xe5\xaf\x86") + "=-_.!#$%";
  for (std::size_t at = 0; at <= plain.size(); ++at) {
    for (const char control : {'\x00', '\x01', '\x1f', '\n'}) {
      std::string salt = plain;
      salt.insert(at, 1, control);
      EXPECT_EQ(read_salt(R"({"salt":")" + salt + R"("})"), kEnvelopeNotJson) << at;
    }
  }
  EXPECT_EQ(read_salt(R"({"salt":")" + plain + R"("})"), plain);
}

// A hostile file may nest as deep as it likes: it is refused or read, never a crash.
TEST(VaultEnvelope, DeepNestingIsReadWithoutBuildingIt) {
  constexpr std::size_t kDepth = 1'000'000;
  const std::string open(kDepth, '[');
  EXPECT_EQ(read_salt(open), kEnvelopeNotJson);
  const std::string nested =
      R"({"deep":)" + open + std::string(kDepth, ']') + R"(,"salt":"c2FsdA"})";
  EXPECT_EQ(read_salt(nested), "c2FsdA");
}

}  // namespace
}  // namespace lockwren::storage
