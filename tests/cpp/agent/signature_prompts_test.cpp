#include "agent/signature_prompts.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace lockwren::agent {
namespace {

using namespace std::chrono_literals;

// The question as the page sees it once it is open.
SignaturePrompts::Question first_open(const SignaturePrompts& prompts) {
  for (;;) {
    const auto questions = prompts.open_questions();
    if (!questions.empty()) return questions.front();
    std::this_thread::sleep_for(1ms);
  }
}

TEST(SignaturePrompts, TheAnswerOfTheWindowDecides) {
  for (const bool allow : {true, false}) {
    SignaturePrompts prompts;
    auto asked =
        std::async(std::launch::async, [&] { return prompts.ask("web-01", "/usr/bin/ssh"); });
    const SignaturePrompts::Question question = first_open(prompts);
    EXPECT_EQ(question.comment, "web-01");
    EXPECT_EQ(question.peer_program, "/usr/bin/ssh");
    EXPECT_FALSE(prompts.answer(question.id + 1, true));
    EXPECT_TRUE(prompts.answer(question.id, allow));
    EXPECT_EQ(asked.get(), allow);
    EXPECT_FALSE(prompts.answer(question.id, true));  // answered once only
    EXPECT_TRUE(prompts.open_questions().empty());
  }
}

TEST(SignaturePrompts, UnansweredIsRefusedAtItsTimeAndAtTheLock) {
  SignaturePrompts timed(20ms);
  EXPECT_FALSE(timed.ask("web-01", "ssh"));
  EXPECT_TRUE(timed.open_questions().empty());

  SignaturePrompts prompts;
  auto one = std::async(std::launch::async, [&] { return prompts.ask("a", "ssh"); });
  auto two = std::async(std::launch::async, [&] { return prompts.ask("b", "ssh"); });
  while (prompts.open_questions().size() < 2) std::this_thread::sleep_for(1ms);
  prompts.refuse_all();
  EXPECT_FALSE(one.get());
  EXPECT_FALSE(two.get());
}

}  // namespace
}  // namespace lockwren::agent
