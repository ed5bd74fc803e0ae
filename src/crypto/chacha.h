// The ChaCha block function, and a ChaCha12 key stream used as a random generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace lockwren::crypto {

using ChaChaBlock = std::array<std::uint8_t, 64>;

// One ChaCha block with `rounds` rounds (8, 12 or 20): the state made of the constant
// "expand 32-byte k", the 32-byte key and the 16 bytes of `position` (state words 12 to 15, the
// block counter and the nonce in whatever split the caller uses), permuted, added to the input
// state and serialised little-endian.
ChaChaBlock chacha_block(std::span<const std::uint8_t, 32> key,
                         std::span<const std::uint8_t, 16> position, int rounds);

// A ChaCha12 key stream with a 64-bit block counter (words 12 and 13) and stream number 0 (words
// 14 and 15), keyed with 32 bytes from its seed source. After every 65536 bytes of output it takes
// a fresh key from the source and starts again at block 0, so that a later disclosure of the state
// reveals at most the last 64 KiB.
class ChaCha12Generator {
 public:
  using SeedSource = std::function<void(std::uint8_t* seed, std::size_t size)>;

  static constexpr std::size_t kReseedInterval = 65536;

  explicit ChaCha12Generator(SeedSource seed_source);
  ChaCha12Generator(const ChaCha12Generator&) = delete;
  ChaCha12Generator& operator=(const ChaCha12Generator&) = delete;
  ~ChaCha12Generator();

  void fill(std::uint8_t* out, std::size_t size);

  // The next 4 bytes of the stream as a little-endian number.
  std::uint32_t next_u32();

  // A number from 0 to bound - 1 (bound > 0), every value equally likely: raw draws from the top
  // zone of 2^32 % bound values would favour the low results and are drawn again.
  std::uint32_t below(std::uint32_t bound);

 private:
  void reseed();
  void next_block();

  SeedSource seed_source_;
  std::array<std::uint32_t, 16> state_{};
  ChaChaBlock block_{};
  std::size_t used_ = 0;  // bytes of block_ already handed out
  std::size_t blocks_since_seed_ = 0;
};

}  // namespace lockwren::crypto
