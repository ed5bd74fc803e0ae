// generate_password: random characters from the lower-case letters plus the chosen classes.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace lockwren::crypto {

Result<std::string> generate_password(std::uint64_t length, bool use_uppercase, bool use_numbers,
                                      bool use_symbols);

}  // namespace lockwren::crypto
