// Signatures that wait for the window's 允许: the agent's connection thread asks and waits; the
// page, which polls while a key of the vault asks first, lists the open questions and answers
// them. An unanswered question is refused after its time, and every open one at the lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lockwren::agent {

class SignaturePrompts {
 public:
  struct Question {
    std::uint64_t id;
    std::string comment;       // the server record's name
    std::string peer_program;  // the executable of the program that asked
  };

  explicit SignaturePrompts(std::chrono::milliseconds wait = std::chrono::seconds(60))
      : wait_(wait) {}

  // Blocks until the question is answered, refused at a lock, or its time is up (refused).
  bool ask(const std::string& comment, const std::string& peer_program);

  std::vector<Question> open_questions() const;
  // False when no such question is open (answered, timed out or refused already).
  bool answer(std::uint64_t id, bool allow);
  void refuse_all();

 private:
  struct Open {
    Question question;
    std::optional<bool> answer;
  };

  const std::chrono::milliseconds wait_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::list<Open> open_;
  std::uint64_t next_id_ = 1;
};

// The prompts of this process, answered through the page's commands.
SignaturePrompts& process_signature_prompts();

}  // namespace lockwren::agent
