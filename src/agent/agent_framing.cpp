#include "agent/agent_framing.h"

#include <cstdint>

#include "agent/ssh_wire.h"

namespace lockwren::agent {

FrameReader::Next FrameReader::next(std::string& message) {
  if (buffer_.size() < 4) return Next::kNeedMore;
  WireReader header(buffer_);
  const std::uint32_t length = header.uint32();
  if (length > kMaxMessageLength) return Next::kTooLong;
  if (buffer_.size() - 4 < length) return Next::kNeedMore;
  message.assign(buffer_, 4, length);
  buffer_.erase(0, 4 + static_cast<std::size_t>(length));
  return Next::kMessage;
}

std::string frame(const std::string& message) {
  std::string out;
  out.reserve(4 + message.size());
  put_uint32(out, static_cast<std::uint32_t>(message.size()));
  out.append(message);
  return out;
}

}  // namespace lockwren::agent
