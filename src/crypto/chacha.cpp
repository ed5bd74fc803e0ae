#include "crypto/chacha.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace lockwren::crypto {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the block serialisation below copies words as they lie in memory");

constexpr std::array<std::uint32_t, 4> kConstant = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

inline void quarter_round(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
  a += b;
  d = std::rotl(d ^ a, 16);
  c += d;
  b = std::rotl(b ^ c, 12);
  a += b;
  d = std::rotl(d ^ a, 8);
  c += d;
  b = std::rotl(b ^ c, 7);
}

void block_words(const std::array<std::uint32_t, 16>& in, int rounds, ChaChaBlock& out) {
  std::array<std::uint32_t, 16> x = in;
  for (int r = 0; r < rounds; r += 2) {
    quarter_round(x[0], x[4], x[8], x[12]);
    quarter_round(x[1], x[5], x[9], x[13]);
    quarter_round(x[2], x[6], x[10], x[14]);
    quarter_round(x[3], x[7], x[11], x[15]);
    quarter_round(x[0], x[5], x[10], x[15]);
    quarter_round(x[1], x[6], x[11], x[12]);
    quarter_round(x[2], x[7], x[8], x[13]);
    quarter_round(x[3], x[4], x[9], x[14]);
  }
  for (std::size_t i = 0; i < 16; ++i) x[i] += in[i];
  std::memcpy(out.data(), x.data(), out.size());
  OPENSSL_cleanse(x.data(), sizeof x);
}

}  // namespace

ChaChaBlock chacha_block(std::span<const std::uint8_t, 32> key,
                         std::span<const std::uint8_t, 16> position, int rounds) {
  std::array<std::uint32_t, 16> state{};
  std::copy(kConstant.begin(), kConstant.end(), state.begin());
  std::memcpy(&state[4], key.data(), key.size());
  std::memcpy(&state[12], position.data(), position.size());
  ChaChaBlock out;
  block_words(state, rounds, out);
  OPENSSL_cleanse(state.data(), sizeof state);
  return out;
}

ChaCha12Generator::ChaCha12Generator(SeedSource seed_source)
    : seed_source_(std::move(seed_source)) {
  reseed();
  used_ = block_.size();  // nothing computed yet
}

ChaCha12Generator::~ChaCha12Generator() {
  OPENSSL_cleanse(state_.data(), sizeof state_);
  OPENSSL_cleanse(block_.data(), block_.size());
}

void ChaCha12Generator::reseed() {
  std::array<std::uint8_t, 32> seed{};
  seed_source_(seed.data(), seed.size());
  std::copy(kConstant.begin(), kConstant.end(), state_.begin());
  std::memcpy(&state_[4], seed.data(), seed.size());
  std::fill(state_.begin() + 12, state_.end(), 0u);
  OPENSSL_cleanse(seed.data(), seed.size());
  blocks_since_seed_ = 0;
}

void ChaCha12Generator::next_block() {
  if (blocks_since_seed_ * block_.size() >= kReseedInterval) reseed();
  block_words(state_, 12, block_);
  if (++state_[12] == 0) ++state_[13];
  ++blocks_since_seed_;
  used_ = 0;
}

void ChaCha12Generator::fill(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    if (used_ == block_.size()) next_block();
    const std::size_t take = std::min(size, block_.size() - used_);
    std::memcpy(out, block_.data() + used_, take);
    used_ += take;
    out += take;
    size -= take;
  }
}

std::uint32_t ChaCha12Generator::next_u32() {
  std::array<std::uint8_t, 4> bytes;
  fill(bytes.data(), bytes.size());
  std::uint32_t value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

std::uint32_t ChaCha12Generator::below(std::uint32_t bound) {
  constexpr std::uint64_t kRange = std::uint64_t{1} << 32;
  const std::uint64_t zone = kRange - kRange % bound;  // a whole number of copies of [0, bound)
  for (;;) {
    const std::uint32_t draw = next_u32();
    if (draw < zone) return draw % bound;
  }
}

}  // namespace lockwren::crypto
