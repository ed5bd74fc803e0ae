// The agent protocol's frames: a uint32 length, then that many bytes of message. Bytes arrive in
// pieces from a socket; the reader hands out whole messages and refuses a length past the bound.
#pragma once

#include <cstddef>
#include <string>

namespace lockwren::agent {

// The largest message the agent takes, as OpenSSH's own agent bounds it.
inline constexpr std::size_t kMaxMessageLength = 256 * 1024;

class FrameReader {
 public:
  enum class Next { kMessage, kNeedMore, kTooLong };

  void feed(const char* bytes, std::size_t count) { buffer_.append(bytes, count); }

  // kMessage with the next whole message in `message`; kNeedMore until one has arrived;
  // kTooLong once a frame announces more than kMaxMessageLength (the connection cannot go on).
  Next next(std::string& message);

  // Whether bytes of an unfinished frame are waiting.
  bool has_partial() const { return !buffer_.empty(); }

 private:
  std::string buffer_;
};

// `message` with its length in front.
std::string frame(const std::string& message);

}  // namespace lockwren::agent
