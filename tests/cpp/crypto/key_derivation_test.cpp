#include "crypto/key_derivation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>

#include "testing/log_capture.h"

namespace lockwren::crypto {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;

// Expected keys computed with the reference command-line tool, e.g.
//   printf 'hunter2' | argon2 saltsalt -id -t 2 -k 19456 -p 1 -l 32 -r
// and the printed hex re-encoded as Base64. The salt texts are the unpadded Base64 of the raw
// salts given to the tool.
struct KnownKey {
  const char* password;
  const char* salt;
  const char* key;
};

TEST(DeriveKey, MatchesTheReferenceArgon2idForSaltsOf8To48Bytes) {
  const KnownKey cases[] = {
      // salt "saltsalt": 8 bytes, the shortest allowed, 11 characters
      {"hunter2", "c2FsdHNhbHQ", "/Q6KglIKJ2pHFWJI1hHFsJVHGLbLQfjX6nxwaNqjyb0="},
      // salt "somesaltsomesalt": 16 bytes, the size of a new salt
      {"correct horse battery staple", "c29tZXNhbHRzb21lc2FsdA",
       "ISO7kkvFzh19GM8qB7patN3C3Y9HHsjlVTfEZ9T600Y="},
      {"Correct horse battery staple", "c29tZXNhbHRzb21lc2FsdA",
       "yYEr7sEeK8S0228/nmjSPGLnzBRGEVPIGmzMD/p116E="},
      // salt "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL": 48 bytes, 64 characters, the
      // longest
      {"\xE5\xAF\x86\xE7\xA0\x81 \xE4\xB8\x8E pass\n",
       "MDEyMzQ1Njc4OWFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6QUJDREVGR0hJSktM",
       "9Ho+0gYpDOpW04GQ8CPzrIz/OxJByuy0cgRdH+4d+kc="},
  };
  LogCapture log;
  for (const auto& c : cases) {
    const auto result = derive_key(c.password, std::string(c.salt));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().first, c.key) << c.password;
    EXPECT_EQ(result.value().second, c.salt);
    EXPECT_THAT(log.lines_without_time(),
                ElementsAre("[INFO] derive_key called", "[INFO] Key derived successfully"));
  }
}

bool is_fresh_salt_shape(const std::string& salt) {
  return salt.size() == 22 && std::string_view("AQgw").find(salt.back()) != std::string::npos;
}

TEST(DeriveKey, WithoutASaltMakesAFreshOneAndTheKeyIsReproducible) {
  // The empty password derives a key like any other.
  const auto first = derive_key("", std::nullopt);
  const auto second = derive_key("", std::nullopt);
  ASSERT_TRUE(first && second);
  const auto& [key, salt] = first.value();
  EXPECT_EQ(key.size(), 44u);
  EXPECT_EQ(key.back(), '=');
  EXPECT_TRUE(is_fresh_salt_shape(salt)) << salt;
  EXPECT_TRUE(is_fresh_salt_shape(second.value().second)) << second.value().second;
  EXPECT_NE(salt, second.value().second);
  EXPECT_NE(key, second.value().first);

  const auto again = derive_key("", salt);
  ASSERT_TRUE(again);
  EXPECT_EQ(again.value().first, key);
  EXPECT_EQ(again.value().second, salt);
}

struct SaltCase {
  std::string salt;
  std::string error;
  std::string log_prefix;
};

TEST(DeriveKey, RefusesMalformedSaltsWithTheirOwnTextAndLogLine) {
  const std::string parse = "[ERROR] Failed to parse salt: ";
  const std::string hash = "[ERROR] Failed to hash password: ";
  const SaltCase cases[] = {
      // Length, tested before the characters.
      {"", "salt invalid: value to short", parse},
      {"c2F", "salt invalid: value to short", parse},
      {"c2!", "salt invalid: value to short", parse},
      {std::string(65, 'A'), "salt invalid: value to long", parse},
      {std::string(65, '!'), "salt invalid: value to long", parse},
      // Characters outside the salt alphabet; the first is named, whole.
      {"c2FsdHNhbHQ=", "salt invalid: contains invalid character: '='", parse},
      {"c2Fs dHNhbHQ", "salt invalid: contains invalid character: ' '", parse},
      {"c2FsdHNh\xE5\xAF\x86!", "salt invalid: contains invalid character: '\xE5\xAF\x86'", parse},
      {"c2FsdHNh_HQ", "salt invalid: contains invalid character: '_'", parse},
      // Allowed characters that are not canonical unpadded Base64.
      {"c2FsdHNh.HQ", "invalid Base64 encoding", hash},
      {"c2FsdHNh-HQ", "invalid Base64 encoding", hash},
      {"c2FsdHNhb", "invalid Base64 encoding", hash},               // a lone last symbol
      {"c2FsdHNhbHR", "invalid Base64 encoding", hash},             // unused bits set
      {"c29tZXNhbHRzb21lc2FsdB", "invalid Base64 encoding", hash},  // 22 characters, last not AQgw
      // Canonical, but fewer than 8 bytes.
      {"AAAA", "salt invalid: value to short", hash},
      {"c2FsdHNhbA", "salt invalid: value to short", hash},  // 10 characters, 7 bytes
  };
  LogCapture log;
  for (const auto& c : cases) {
    const auto result = derive_key("password", c.salt);
    ASSERT_FALSE(result) << c.salt;
    EXPECT_EQ(result.error(), c.error) << c.salt;
    EXPECT_THAT(log.lines_without_time(),
                ElementsAre("[INFO] derive_key called", c.log_prefix + c.error))
        << c.salt;
  }
}

TEST(DeriveKey, RefusesAPasswordOf4GiB) {
  // Address space only: the pages are never touched, as the length alone decides.
  constexpr std::size_t kSize = std::size_t{1} << 32;
  void* pages = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  LogCapture log;
  const auto result = derive_key(std::string_view(static_cast<const char*>(pages), kSize),
                                 std::string("c2FsdHNhbHQ"));
  munmap(pages, kSize);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "invalid password");
  EXPECT_THAT(
      log.lines_without_time(),
      ElementsAre("[INFO] derive_key called", "[ERROR] Failed to hash password: invalid password"));
}

}  // namespace
}  // namespace lockwren::crypto
