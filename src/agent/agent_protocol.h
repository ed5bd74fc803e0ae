// The agent's answers (draft-miller-ssh-agent): it lists the ring's keys and signs with them;
// adding, removing, locking and every other request get SSH_AGENT_FAILURE.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "agent/key_ring.h"

namespace lockwren::agent {

inline constexpr std::uint8_t kAgentFailure = 5;
inline constexpr std::uint8_t kRequestIdentities = 11;
inline constexpr std::uint8_t kIdentitiesAnswer = 12;
inline constexpr std::uint8_t kSignRequest = 13;
inline constexpr std::uint8_t kSignResponse = 14;

// Asks whether a signature with the key of `comment` may go ahead for the program `peer_program`;
// blocks until the answer.
using ConfirmSignature =
    std::function<bool(const std::string& comment, const std::string& peer_program)>;

// The answer to one message (without its frame).
std::string answer_request(std::string_view message, const KeyRing& ring,
                           const std::string& peer_program, const ConfirmSignature& confirm);

// The lone SSH_AGENT_FAILURE answer.
std::string failure_answer();

}  // namespace lockwren::agent
