// The agent's frames and answers. The input is a byte stream as a client could send it, fed in
// pieces whose sizes come from its first byte. Every whole frame gets exactly one answer, a
// failure unless it is a listing or a signature with the ring's key; a frame past the bound ends
// the stream; nothing the stream holds changes the ring.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "agent/agent_framing.h"
#include "agent/agent_protocol.h"
#include "agent/ssh_key.h"
#include "agent/ssh_wire.h"

namespace {

using namespace lockwren::agent;

const KeyRing& ring() {
  static KeyRing* ring = [] {
    auto* made = new KeyRing;
    std::vector<RingEntry> entries;
    entries.push_back({generate_ed25519_key(), "fuzz", false});
    made->replace(std::move(entries));
    return made;
  }();
  return *ring;
}

void check_answer(const std::string& message, const std::string& answer) {
  if (answer.empty()) std::abort();
  const auto type = static_cast<std::uint8_t>(answer[0]);
  if (type == kAgentFailure) {
    if (answer.size() != 1) std::abort();
    return;
  }
  const auto asked = message.empty() ? 0 : static_cast<std::uint8_t>(message[0]);
  if (type == kIdentitiesAnswer && asked == kRequestIdentities && message.size() == 1) return;
  if (type == kSignResponse && asked == kSignRequest) return;
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
  FrameReader reader;
  std::string message;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const std::string chunk = stream.substr(at, piece);
    reader.feed(chunk.data(), chunk.size());
    for (;;) {
      const FrameReader::Next next = reader.next(message);
      if (next == FrameReader::Next::kNeedMore) break;
      if (next == FrameReader::Next::kTooLong) return 0;
      if (message.size() > kMaxMessageLength) std::abort();
      check_answer(message, answer_request(message, ring(), "fuzz", {}));
    }
  }
  if (ring().identities().size() != 1) std::abort();
  return 0;
}
