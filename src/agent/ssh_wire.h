// The SSH wire encoding (RFC 4251, section 5): big-endian uint32, length-prefixed strings and
// mpints, as the agent's messages and the OpenSSH key format use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lockwren::agent {

// Reads fields from the front of a byte string. A read past the end sets `failed` and answers
// zero or an empty view; every later read fails too, so a caller checks once at the end.
class WireReader {
 public:
  explicit WireReader(std::string_view bytes) : rest_(bytes) {}

  std::uint8_t byte();
  std::uint32_t uint32();
  std::string_view string();
  std::string_view bytes(std::size_t count);

  bool failed() const { return failed_; }
  bool at_end() const { return rest_.empty(); }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
  bool failed_ = false;
};

void put_byte(std::string& out, std::uint8_t value);
void put_uint32(std::string& out, std::uint32_t value);
void put_string(std::string& out, std::string_view value);
// An mpint from an unsigned big-endian magnitude: leading zeros dropped, a zero byte added where
// the top bit is set.
void put_mpint(std::string& out, std::string_view magnitude);

// Sets `magnitude` to the unsigned big-endian value of a non-negative mpint (empty for zero).
// False for a negative mpint or one with a needless leading zero.
bool mpint_magnitude(std::string_view mpint, std::string_view& magnitude);

}  // namespace lockwren::agent
