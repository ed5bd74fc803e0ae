// The commands behind server records' SSH keys: reading a pasted key, making one, and handing
// the unlocked vault's keys to the agent.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "main/command_args.h"

namespace lockwren {

// {sshKey, type, fingerprint, publicKey}: the key as the record keeps it (an unencrypted
// OpenSSH key with `name` as its comment), "ED25519 256" and the like, its SHA256 fingerprint
// and its authorized_keys line with `name` as comment.
Result<nlohmann::json> read_ssh_key(const std::string& text, const std::string& name,
                                    const std::optional<std::string>& passphrase);
Result<nlohmann::json> generate_ssh_key(const std::string& name);

// Gives the agent these keys ({sshKey, name, confirm} each) in place of those it had. A key that
// cannot be read is left out; answers how many the agent now serves.
std::uint64_t set_agent_keys(const std::vector<ArgReader>& keys);

// The signatures waiting for 允许: [{id, name, program}], oldest first.
nlohmann::json open_signature_questions();

}  // namespace lockwren
