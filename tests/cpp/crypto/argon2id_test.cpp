#include "crypto/argon2id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/hex.h"

namespace lockwren::crypto::argon2id {
namespace {

using testing::to_hex;

// Tags from the reference command-line tool, e.g.
//   printf 'hunter2' | argon2 saltsalt -id -t 2 -k 19456 -p 1 -l 32 -r
struct KnownTag {
  std::string password;
  std::string salt;
  Cost cost;
  std::size_t tag_size;
  const char* tag;
};

const KnownTag kKnownTags[] = {
    // 8-byte salt, the shortest Argon2 takes.
    {"hunter2",
     "saltsalt",
     {2, 19456},
     32,
     "fd0e8a82520a276a47156248d611c5b0954718b6cb41f8d7ea7c7068daa3c9bd"},
    {"correct horse battery staple",
     "saltsalt",
     {3, 64},
     32,
     "28dbb3270c4966ebfe66bd86d81947ec1bcfaf1dd3200d5a734f9c059d8adad3"},
    // 16-byte salts, the size of every new vault's salt.
    {"correct horse battery staple",
     "somesaltsomesalt",
     {2, 19456},
     32,
     "2123bb924bc5ce1d7d18cf2a07ba5ab4ddc2dd8f471ec8e55537c467d4fad346"},
    {"pass",
     "somesaltsomesalt",
     {2, 19456},
     32,
     "c6e9864834b79647d7b44eb7ef796a4e5a2e5ea0a19e4e2d80b6bd5ed9c314be"},
    {std::string("pass\0word", 9),
     "somesaltsomesalt",
     {2, 19456},
     32,
     "4f697265efd6bd6024a41dc97893392fad42aa2a7fdaaf6d22f78d1a43028545"},
    {"correct horse battery staple",
     "somesaltsomesalt",
     {1, 8},
     32,
     "9546d9f09ce28ffe5b39edd10c535607861c14f0568b4bacbcd98bbd2b321bb2"},
    {"correct horse battery staple",
     "somesaltsomesalt",
     {1, 8},
     16,
     "95b7802f37995a0950d653fca7e338ae"},
    {"correct horse battery staple",
     "somesaltsomesalt",
     {3, 64},
     64,
     "c3678d0275c75447b7d44c43e62d0ea778bff5f673f00a885de831881df8d994"
     "d4346d61206405be3da5c45bf562abebc0771c990732312ad4f168c30180a99c"},
    // One byte either side of 16.
    {"correct horse battery staple",
     "somesaltsomesal",
     {2, 19456},
     32,
     "5284ef9514ad1f2eb57266997cea2ecaea6ee5277a984529bc97b4e62ea52e2d"},
    {"correct horse battery staple",
     "somesaltsomesalt_",
     {2, 19456},
     32,
     "a0e966718aa9c1d6889252f1510bbf7ed48c19f6f74a358f5b1be50cafcb7e56"},
    // 48-byte salt, the longest a salt text can carry.
    {"\xE5\xAF\x86\xE7\xA0\x81 \xE4\xB8\x8E pass\n",
     "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL",
     {2, 19456},
     32,
     "f47a3ed206290cea56d38190f023f3ac8cff3b1241caecb472045d1fee1dfa47"},
    {"correct horse battery staple",
     "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL",
     {1, 8},
     32,
     "97b32772c83a21b505c6ea6631d110950a01c91c6269f7d52f720b11283d2312"},
};

using HashFunction = bool (*)(Cost, std::string_view, std::string_view, std::span<std::uint8_t>);

std::string tag_of(HashFunction function, const KnownTag& known) {
  std::vector<std::uint8_t> tag(known.tag_size, 0);
  if (!function(known.cost, known.password, known.salt, tag)) return "refused";
  return to_hex(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
}

std::string label(const KnownTag& known) {
  return known.salt + " t=" + std::to_string(known.cost.iterations) +
         " m=" + std::to_string(known.cost.memory_kib) + " l=" + std::to_string(known.tag_size);
}

TEST(Argon2id, MatchesTheReferenceToolForEverySaltLength) {
  for (const auto& known : kKnownTags) {
    EXPECT_EQ(tag_of(&hash, known), known.tag) << label(known);
  }
}

TEST(Argon2id, PortableCodeMatchesTheReferenceToolForEverySaltLength) {
  for (const auto& known : kKnownTags) {
    EXPECT_EQ(tag_of(&hash_portable, known), known.tag) << label(known);
  }
}

TEST(Argon2id, VectorisedCodeMatchesTheReferenceToolForSixteenByteSalts) {
  ASSERT_TRUE(vectorised_available());
  int checked = 0;
  for (const auto& known : kKnownTags) {
    if (known.salt.size() != kFastSaltSize) continue;
    EXPECT_EQ(tag_of(&hash_vectorised, known), known.tag) << label(known);
    ++checked;
  }
  EXPECT_EQ(checked, 6);
}

TEST(Argon2id, VectorisedCodeRefusesOtherSaltLengths) {
  for (const auto& known : kKnownTags) {
    if (known.salt.size() == kFastSaltSize) continue;
    EXPECT_EQ(tag_of(&hash_vectorised, known), "refused") << label(known);
  }
}

// The reference tool reads no empty password; the two implementations must still agree on it.
TEST(Argon2id, BothImplementationsAgreeOnTheEmptyPassword) {
  const KnownTag empty{"", "somesaltsomesalt", {2, 19456}, 32, ""};
  const std::string portable = tag_of(&hash_portable, empty);
  EXPECT_EQ(portable.size(), 64u);
  EXPECT_EQ(tag_of(&hash_vectorised, empty), portable);
  EXPECT_EQ(tag_of(&hash, empty), portable);
}

}  // namespace
}  // namespace lockwren::crypto::argon2id
