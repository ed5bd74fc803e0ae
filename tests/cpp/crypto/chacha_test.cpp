#include "crypto/chacha.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "testing/hex.h"

namespace lockwren::crypto {
namespace {

using testing::hex_bytes;
using testing::to_hex;

std::string block_hex(std::string_view key_hex, std::string_view position_hex, int rounds) {
  const auto key = hex_bytes(key_hex);
  const auto position = hex_bytes(position_hex);
  const ChaChaBlock block =
      chacha_block(std::span<const std::uint8_t, 32>(key.data(), 32),
                   std::span<const std::uint8_t, 16>(position.data(), 16), rounds);
  return to_hex(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
}

struct BlockCase {
  const char* name;
  int rounds;
  const char* key;
  const char* position;  // state words 12 to 15 as bytes: counter, then nonce
  const char* expected;
};

TEST(ChaCha, BlockFunctionMatchesPublishedVectors) {
  const BlockCase cases[] = {
      // Strombergson's test vectors (draft-strombergson-chacha-test-vectors): 64-bit counter 0
      // and a 64-bit IV, first keystream block.
      {"12 rounds, zero key and IV", 12,
       "0000000000000000000000000000000000000000000000000000000000000000",
       "00000000000000000000000000000000",
       "9bf49a6a0755f953811fce125f2683d50429c3bb49e074147e0089a52eae155f"
       "0564f879d27ae3c02ce82834acfa8c793a629f2ca0de6919610be82f411326be"},
      {"12 rounds, key bit 0 set", 12,
       "0100000000000000000000000000000000000000000000000000000000000000",
       "00000000000000000000000000000000",
       "12056e595d56b0f6eef090f0cd25a20949248c2790525d0f930218ff0b4ddd10"
       "a6002239d9a454e29e107a7d06fefdfef0210feba044f9f29b1772c960dc29c0"},
      {"12 rounds, random key and IV", 12,
       "c46ec1b18ce8a878725a37e780dfb7351f68ed2e194c79fbc6aebee1a667975d",
       "00000000000000001ada31d5cf688221",
       "1482072784bc6d06b4e73bdc118bc0103c7976786ca918e06986aa251f7e9cc1"
       "b2749a0a16ee83b4242d2e99b08d7c20092b80bc466c87283b61b1b39d0ffbab"},
      {"20 rounds, random key and IV", 20,
       "c46ec1b18ce8a878725a37e780dfb7351f68ed2e194c79fbc6aebee1a667975d",
       "00000000000000001ada31d5cf688221",
       "f63a89b75c2271f9368816542ba52f06ed49241792302b00b5e8f80ae9a473af"
       "c25b218f519af0fdd406362e8d69de7f54c604a6e00f353f110f771bdca8ab92"},
      // RFC 8439, section 2.3.2: 32-bit counter 1, nonce 000000090000004a00000000.
      {"20 rounds, RFC 8439 block function", 20,
       "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "01000000000000090000004a00000000",
       "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
       "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"},
  };
  for (const auto& c : cases) {
    const std::string got = block_hex(c.key, c.position, c.rounds);
    // Some sources list only the first half of the block.
    EXPECT_EQ(got.substr(0, std::strlen(c.expected)), c.expected) << c.name;
  }
}

// A seed source that hands out 32-byte seeds 0x01.., 0x02.., ... and counts its calls.
struct CountingSeeds {
  int calls = 0;
  ChaCha12Generator::SeedSource source() {
    return [this](std::uint8_t* seed, std::size_t size) {
      ++calls;
      for (std::size_t i = 0; i < size; ++i) seed[i] = static_cast<std::uint8_t>(calls * 16 + i);
    };
  }
};

ChaChaBlock expected_block(int seed_number, std::uint64_t counter) {
  std::array<std::uint8_t, 32> key{};
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<std::uint8_t>(seed_number * 16 + i);
  std::array<std::uint8_t, 16> position{};
  std::memcpy(position.data(), &counter, sizeof counter);
  return chacha_block(key, position, 12);
}

TEST(ChaCha12Generator, StreamIsTheKeyedBlockSequenceAndRekeysEvery64KiB) {
  CountingSeeds seeds;
  ChaCha12Generator generator(seeds.source());
  EXPECT_EQ(seeds.calls, 1);  // seeded when made

  std::vector<std::uint8_t> stream(ChaCha12Generator::kReseedInterval);
  generator.fill(stream.data(), 10);  // uneven pieces cross block edges
  generator.fill(stream.data() + 10, stream.size() - 10);
  EXPECT_EQ(seeds.calls, 1);
  for (std::uint64_t block : {0, 1, 2, 1023}) {
    const ChaChaBlock want = expected_block(1, block);
    EXPECT_EQ(0, std::memcmp(stream.data() + block * 64, want.data(), want.size())) << block;
  }

  // The byte after 65536 comes from a fresh key, starting again at block 0.
  const std::uint32_t next = generator.next_u32();
  EXPECT_EQ(seeds.calls, 2);
  const ChaChaBlock want = expected_block(2, 0);
  std::uint32_t first_word;
  std::memcpy(&first_word, want.data(), sizeof first_word);
  EXPECT_EQ(next, first_word);
}

}  // namespace
}  // namespace lockwren::crypto
