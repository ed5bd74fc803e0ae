/*
 * Checks generate_password and the character pool it draws from: contents and order, the length
 * limit, the log lines and the evenness of the draw. One table of option sets feeds both the pool
 * size test and the test that a long password holds exactly the pool's characters. Evenness is
 * judged by a chi-square statistic over a million draws, against a bound computed from the degrees
 * of freedom. A last test feeds a biased draw to the same statistic, to show that the bound can
 * tell the two apart.
 */
#include "crypto/password_generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "crypto/chacha.h"
#include "crypto/character_pool.h"
#include "testing/log_capture.h"

namespace lockwren::crypto {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;

struct PoolCase {
  bool upper, numbers, symbols;
  std::size_t size;
};
// All eight combinations of the three options. Lowercase is in every pool; uppercase adds 26,
// digits 10 and symbols 26, so {true, false, true} gives 26 + 26 + 26 = 78.
const PoolCase kPools[] = {
    {false, false, false, 26}, {true, false, false, 52}, {false, true, false, 36},
    {false, false, true, 52},  {true, true, false, 62},  {false, true, true, 62},
    {true, false, true, 78},   {true, true, true, 88},
};

TEST(CharacterPool, ClassesInTheirOrder) {
  EXPECT_EQ(character_pool(false, false, false), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(character_pool(true, true, true),
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
            "!@#$%^&*()_+-=[]{}|;:,.<>?");
  for (const auto& p : kPools) {
    EXPECT_EQ(character_pool(p.upper, p.numbers, p.symbols).size(), p.size);
  }
}

TEST(GeneratePassword, DrawsFromExactlyThePoolOfTheOptions) {
  for (const auto& p : kPools) {
    const std::string pool = character_pool(p.upper, p.numbers, p.symbols);
    // 20000 draws leave a pool character out with a chance below 1e-95.
    const auto result = generate_password(20000, p.upper, p.numbers, p.symbols);
    ASSERT_TRUE(result);
    ASSERT_EQ(result.value().size(), 20000u);
    const std::set<char> seen(result.value().begin(), result.value().end());
    // Equality of the sets works both ways: no pool character is left out and no other character
    // gets in.
    EXPECT_EQ(seen, std::set<char>(pool.begin(), pool.end())) << pool;
    EXPECT_EQ(result.value().find_first_of(" \"'\\/~`"), std::string::npos);
  }
}

TEST(GeneratePassword, LogsTheLengthAndAcceptsZero) {
  LogCapture log;
  const auto empty = generate_password(0, true, true, true);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value(), "");
  EXPECT_THAT(log.lines_without_time(), ElementsAre("[INFO] generate_password called: length=0",
                                                    "[INFO] Password generated"));
  // The next reading expects only this call's two lines, so it relies on the reading above having
  // emptied the log.
  EXPECT_EQ(generate_password(32, false, false, false).value().size(), 32u);
  EXPECT_THAT(log.lines_without_time(), ElementsAre("[INFO] generate_password called: length=32",
                                                    "[INFO] Password generated"));
}

TEST(GeneratePassword, RefusesLengthsAboveOneMebibyte) {
  // The limit itself is still accepted. This call comes before the capture starts, so its lines do
  // not show up in the first comparison below.
  EXPECT_EQ(generate_password(1048576, false, false, false).value().size(), 1048576u);
  LogCapture log;
  for (const std::uint64_t length : {std::uint64_t{1048577}, UINT64_MAX}) {
    const auto result = generate_password(length, true, true, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "length must not exceed 1048576");
    EXPECT_THAT(log.lines_without_time(),
                ElementsAre("[INFO] generate_password called: length=" + std::to_string(length),
                            "[ERROR] Failed to generate password: length must not exceed 1048576"));
  }
}

// Pearson's statistic for `counts` against equal frequencies.
double chi_square(const std::vector<std::uint64_t>& counts) {
  std::uint64_t total = 0;
  for (const auto c : counts) total += c;
  // The counts must not be empty or all zero, or this leads to a division by zero. For counts 6
  // and 4, expected is 5 and the sum is 1/5 + 1/5 = 0.4.
  const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
  double sum = 0;
  for (const auto c : counts) {
    const double d = static_cast<double>(c) - expected;
    sum += d * d / expected;
  }
  return sum;
}

// The value that a chi-square variable with `dof` degrees of freedom exceeds with probability
// 1e-6 (Wilson-Hilferty approximation), so that a fair generator fails about once in a million
// runs.
double chi_square_bound(std::size_t dof) {
  const double k = static_cast<double>(dof);
  const double z = 4.7534;  // upper 1e-6 point of the standard normal distribution
  const double h = 2.0 / (9.0 * k);
  // For 87 degrees of freedom h is about 0.00255 and the bound about 165.
  return k * std::pow(1.0 - h + z * std::sqrt(h), 3.0);
}

// Stays below the limit of 1048576, so one password can supply all the draws, about 11364 for each
// of 88 characters.
constexpr std::size_t kDraws = 1'000'000;

TEST(GeneratePassword, EveryPoolCharacterIsEquallyLikely) {
  const std::string pool = character_pool(true, true, true);
  const std::string password = generate_password(kDraws, true, true, true).value();
  std::array<std::size_t, 256> index_of{};
  for (std::size_t i = 0; i < pool.size(); ++i) index_of[static_cast<unsigned char>(pool[i])] = i;
  std::vector<std::uint64_t> counts(pool.size());
  for (const char c : password) ++counts[index_of[static_cast<unsigned char>(c)]];
  // The counts add up to a fixed total, so one fewer than the pool size can vary freely.
  EXPECT_LT(chi_square(counts), chi_square_bound(pool.size() - 1));
}

TEST(GeneratePassword, TheUniformityBoundCatchesAModuloBiasedDraw) {
  // A byte taken modulo 88 favours indexes 0 to 79 (3 chances in 256 against 2).
  ChaCha12Generator generator([](std::uint8_t* seed, std::size_t size) {
    // Fixed seed bytes 0, 1, 2 and so on, so the outcome does not hang on chance.
    for (std::size_t i = 0; i < size; ++i) seed[i] = static_cast<std::uint8_t>(i);
  });
  std::vector<std::uint64_t> counts(88);
  std::vector<std::uint8_t> bytes(kDraws);
  generator.fill(bytes.data(), bytes.size());
  for (const std::uint8_t b : bytes) ++counts[b % 88];
  // With 256 = 2 * 88 + 80 the bias adds about 9766 to the statistic at a million draws, far
  // beyond the bound of about 165.
  EXPECT_GT(chi_square(counts), chi_square_bound(87));
}

}  // namespace
}  // namespace lockwren::crypto
