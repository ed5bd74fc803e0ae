#include "agent/agent_protocol.h"

#include "agent/ssh_wire.h"

namespace lockwren::agent {
namespace {

std::string identities_answer(const KeyRing& ring) {
  const std::vector<Identity> identities = ring.identities();
  std::string out;
  put_byte(out, kIdentitiesAnswer);
  put_uint32(out, static_cast<std::uint32_t>(identities.size()));
  for (const Identity& identity : identities) {
    put_string(out, identity.public_blob);
    put_string(out, identity.comment);
  }
  return out;
}

std::string sign_answer(WireReader& in, const KeyRing& ring, const std::string& peer_program,
                        const ConfirmSignature& confirm) {
  const std::string blob(in.string());
  const std::string data(in.string());
  const std::uint32_t flags = in.uint32();
  if (in.failed() || !in.at_end()) return failure_answer();
  const std::optional<KeyRing::SignPlan> plan = ring.plan(blob);
  if (!plan) return failure_answer();
  if (plan->confirm && (!confirm || !confirm(plan->comment, peer_program))) {
    return failure_answer();
  }
  const Result<std::string> signature = ring.sign(blob, data, flags);
  if (!signature.ok()) return failure_answer();
  std::string out;
  put_byte(out, kSignResponse);
  put_string(out, signature.value());
  return out;
}

}  // namespace

std::string failure_answer() { return std::string(1, static_cast<char>(kAgentFailure)); }

std::string answer_request(std::string_view message, const KeyRing& ring,
                           const std::string& peer_program, const ConfirmSignature& confirm) {
  WireReader in(message);
  const std::uint8_t type = in.byte();
  if (in.failed()) return failure_answer();
  switch (type) {
    case kRequestIdentities:
      return in.at_end() ? identities_answer(ring) : failure_answer();
    case kSignRequest:
      return sign_answer(in, ring, peer_program, confirm);
    default:
      return failure_answer();
  }
}

}  // namespace lockwren::agent
