#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/background_work_gtk.h"

namespace lockwren::platform {
namespace {

// Runs the main loop's sources until `done` holds; each piece of work wakes it as it ends.
void iterate_until(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

void iterate_pending() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

TEST(BackgroundWork, TakesEachStepOnTheMainThreadOnceItsWorkHasEndedInTheOrderTheyEnd) {
  BackgroundWork background;
  const std::thread::id main_thread = std::this_thread::get_id();
  std::vector<std::string> steps;
  std::vector<std::thread::id> work_threads;
  std::promise<void> release_first;
  std::shared_future<void> first_released = release_first.get_future().share();
  std::atomic<int> works_ended = 0;

  background.run(
      [&] {
        first_released.wait();
        ++works_ended;
      },
      [&] {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        steps.push_back("first");
      });
  background.run([&] { ++works_ended; },
                 [&] {
                   EXPECT_EQ(std::this_thread::get_id(), main_thread);
                   steps.push_back("second");
                 });

  iterate_until([&] { return !steps.empty(); });
  EXPECT_EQ(steps, std::vector<std::string>{"second"}) << "the first work still runs";
  release_first.set_value();
  iterate_until([&] { return steps.size() == 2; });
  EXPECT_EQ(steps, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(works_ended, 2);
}

TEST(BackgroundWork, FinishWaitsForTheWorkStillRunningAndDropsItsStep) {
  std::atomic<bool> work_ended = false;
  bool step_taken = false;
  auto held_by_step = std::make_shared<int>(0);
  const std::weak_ptr<int> step_holds = held_by_step;
  {
    BackgroundWork background;
    background.run(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          work_ended = true;
        },
        [&step_taken, held = std::move(held_by_step)] { step_taken = true; });
    background.finish();
    EXPECT_TRUE(work_ended) << "finish returns once the work has ended";
    EXPECT_TRUE(step_holds.expired()) << "the step, and what it held, is let go";
  }
  iterate_pending();
  EXPECT_FALSE(step_taken) << "not even once the main loop runs again";
}

}  // namespace
}  // namespace lockwren::platform
