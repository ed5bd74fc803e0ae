#include "agent/signature_prompts.h"

namespace lockwren::agent {

bool SignaturePrompts::ask(const std::string& comment, const std::string& peer_program) {
  std::unique_lock lock(mutex_);
  Open& open = open_.emplace_back(Open{{next_id_++, comment, peer_program}, std::nullopt});
  answered_.wait_for(lock, wait_, [&open] { return open.answer.has_value(); });
  const bool allowed = open.answer.value_or(false);
  open_.remove_if([&open](const Open& other) { return &other == &open; });
  return allowed;
}

std::vector<SignaturePrompts::Question> SignaturePrompts::open_questions() const {
  const std::lock_guard lock(mutex_);
  std::vector<Question> questions;
  for (const Open& open : open_) {
    if (!open.answer) questions.push_back(open.question);
  }
  return questions;
}

bool SignaturePrompts::answer(std::uint64_t id, bool allow) {
  {
    const std::lock_guard lock(mutex_);
    Open* found = nullptr;
    for (Open& open : open_) {
      if (open.question.id == id && !open.answer) found = &open;
    }
    if (found == nullptr) return false;
    found->answer = allow;
  }
  answered_.notify_all();
  return true;
}

void SignaturePrompts::refuse_all() {
  {
    const std::lock_guard lock(mutex_);
    for (Open& open : open_) {
      if (!open.answer) open.answer = false;
    }
  }
  answered_.notify_all();
}

SignaturePrompts& process_signature_prompts() {
  static SignaturePrompts prompts;
  return prompts;
}

}  // namespace lockwren::agent
