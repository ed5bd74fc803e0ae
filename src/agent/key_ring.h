// The keys the agent serves: those of the server records, handed over by the page while the
// vault is unlocked and dropped (their memory wiped) at the lock. Shared between the page's
// commands and the agent's connections.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/ssh_key.h"
#include "core/result.h"

namespace lockwren::agent {

struct RingEntry {
  SshKey key;
  std::string comment;   // the server record's name
  bool confirm = false;  // each signature waits for the window's 允许
};

struct Identity {
  std::string public_blob;
  std::string comment;
};

class KeyRing {
 public:
  void replace(std::vector<RingEntry> entries);
  void clear();

  std::vector<Identity> identities() const;

  // What a signature with the key `public_blob` needs before it is made: nullopt when the ring
  // has no such key.
  struct SignPlan {
    std::string comment;
    bool confirm;
  };
  std::optional<SignPlan> plan(const std::string& public_blob) const;

  // Signs with the key `public_blob`; fails if the ring no longer has it.
  Result<std::string> sign(const std::string& public_blob, const std::string& data,
                           std::uint32_t flags) const;

 private:
  mutable std::mutex mutex_;
  std::vector<RingEntry> entries_;
};

// The ring of this process.
KeyRing& process_key_ring();

}  // namespace lockwren::agent
