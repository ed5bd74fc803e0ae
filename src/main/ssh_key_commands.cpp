#include "main/ssh_key_commands.h"

#include "agent/key_ring.h"
#include "agent/signature_prompts.h"
#include "agent/ssh_key.h"
#include "crypto/secret_string.h"

namespace lockwren {
namespace {

nlohmann::json describe(const agent::SshKey& key, const std::string& name) {
  crypto::SecretString text(agent::openssh_private_text(key, name));
  return {
      {"sshKey", text.release()},
      {"type", std::string(key.type_label()) + " " + std::to_string(key.bits())},
      {"fingerprint", agent::fingerprint(key.public_blob())},
      {"publicKey", agent::authorized_keys_line(key, name)},
  };
}

}  // namespace

Result<nlohmann::json> read_ssh_key(const std::string& text, const std::string& name,
                                    const std::optional<std::string>& passphrase) {
  Result<agent::SshKey> key = agent::read_private_key(text, passphrase);
  if (!key.ok()) return Error{key.error()};
  return describe(key.value(), name);
}

Result<nlohmann::json> generate_ssh_key(const std::string& name) {
  return describe(agent::generate_ed25519_key(), name);
}

std::uint64_t set_agent_keys(const std::vector<ArgReader>& keys) {
  std::vector<agent::RingEntry> entries;
  entries.reserve(keys.size());
  for (const ArgReader& entry : keys) {
    const crypto::SecretString text(entry.string("sshKey"));
    std::string name = entry.string("name");
    const bool confirm = entry.boolean("confirm");
    Result<agent::SshKey> key = agent::read_private_key(text.bytes());
    if (key.ok()) entries.push_back({std::move(key).value(), std::move(name), confirm});
  }
  const std::uint64_t count = entries.size();
  agent::process_key_ring().replace(std::move(entries));
  return count;
}

nlohmann::json open_signature_questions() {
  nlohmann::json questions = nlohmann::json::array();
  for (const auto& question : agent::process_signature_prompts().open_questions()) {
    questions.push_back(
        {{"id", question.id}, {"name", question.comment}, {"program", question.peer_program}});
  }
  return questions;
}

}  // namespace lockwren
