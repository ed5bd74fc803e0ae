// The characters that generate_password draws from.
#pragma once

#include <string>

namespace lockwren::crypto {

inline constexpr std::string_view kLowercase = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kUppercase = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kDigits = "0123456789";
inline constexpr std::string_view kSymbols = "!@#$%^&*()_+-=[]{}|;:,.<>?";

// Lower-case letters, then, as chosen, upper-case letters, digits and symbols, in that order.
inline std::string character_pool(bool use_uppercase, bool use_numbers, bool use_symbols) {
  std::string pool(kLowercase);
  if (use_uppercase) pool += kUppercase;
  if (use_numbers) pool += kDigits;
  if (use_symbols) pool += kSymbols;
  return pool;
}

}  // namespace lockwren::crypto
