#include "agent/ssh_wire.h"

namespace lockwren::agent {

std::string_view WireReader::bytes(std::size_t count) {
  if (failed_ || rest_.size() < count) {
    failed_ = true;
    rest_ = {};
    return {};
  }
  const std::string_view taken = rest_.substr(0, count);
  rest_.remove_prefix(count);
  return taken;
}

std::uint8_t WireReader::byte() {
  const std::string_view b = bytes(1);
  return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

std::uint32_t WireReader::uint32() {
  const std::string_view b = bytes(4);
  if (b.empty()) return 0;
  std::uint32_t value = 0;
  for (const char c : b) value = (value << 8) | static_cast<std::uint8_t>(c);
  return value;
}

std::string_view WireReader::string() {
  const std::uint32_t length = uint32();
  return bytes(length);
}

void put_byte(std::string& out, std::uint8_t value) { out.push_back(static_cast<char>(value)); }

void put_uint32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  }
}

void put_string(std::string& out, std::string_view value) {
  put_uint32(out, static_cast<std::uint32_t>(value.size()));
  out.append(value);
}

void put_mpint(std::string& out, std::string_view magnitude) {
  while (!magnitude.empty() && magnitude.front() == '\0') magnitude.remove_prefix(1);
  const bool top_bit = !magnitude.empty() && (static_cast<std::uint8_t>(magnitude[0]) & 0x80);
  put_uint32(out, static_cast<std::uint32_t>(magnitude.size() + (top_bit ? 1 : 0)));
  if (top_bit) out.push_back('\0');
  out.append(magnitude);
}

bool mpint_magnitude(std::string_view mpint, std::string_view& magnitude) {
  if (!mpint.empty() && (static_cast<std::uint8_t>(mpint[0]) & 0x80)) return false;
  if (mpint.size() >= 2 && mpint[0] == '\0' && !(static_cast<std::uint8_t>(mpint[1]) & 0x80)) {
    return false;
  }
  if (!mpint.empty() && mpint[0] == '\0') mpint.remove_prefix(1);
  magnitude = mpint;
  return true;
}

}  // namespace lockwren::agent
