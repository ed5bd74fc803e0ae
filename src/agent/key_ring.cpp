#include "agent/key_ring.h"

#include <utility>

namespace lockwren::agent {

void KeyRing::replace(std::vector<RingEntry> entries) {
  std::vector<RingEntry> old;
  {
    const std::lock_guard lock(mutex_);
    old = std::exchange(entries_, std::move(entries));
  }
}

void KeyRing::clear() { replace({}); }

std::vector<Identity> KeyRing::identities() const {
  const std::lock_guard lock(mutex_);
  std::vector<Identity> out;
  out.reserve(entries_.size());
  for (const RingEntry& entry : entries_) out.push_back({entry.key.public_blob(), entry.comment});
  return out;
}

std::optional<KeyRing::SignPlan> KeyRing::plan(const std::string& public_blob) const {
  const std::lock_guard lock(mutex_);
  for (const RingEntry& entry : entries_) {
    if (entry.key.public_blob() == public_blob) return SignPlan{entry.comment, entry.confirm};
  }
  return std::nullopt;
}

Result<std::string> KeyRing::sign(const std::string& public_blob, const std::string& data,
                                  std::uint32_t flags) const {
  const std::lock_guard lock(mutex_);
  for (const RingEntry& entry : entries_) {
    if (entry.key.public_blob() == public_blob) return entry.key.sign(data, flags);
  }
  return Error{"no such key"};
}

KeyRing& process_key_ring() {
  static KeyRing ring;
  return ring;
}

}  // namespace lockwren::agent
