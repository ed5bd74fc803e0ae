#include "main/instance_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lockwren {
namespace {

using platform::InstanceAction;

// says_already_running stands for the exact stderr line or an empty one, while logs_why only says
// whether to_log has any text.
struct Case {
  const char* label;
  InstanceFacts facts;
  InstanceAction action;
  bool says_already_running;
  bool logs_why;
};

// The lock decides whether Lockwren runs; the bus only carries a request to show the window, and
// only to the program that holds the lock.
TEST(InstanceDecisionTest, TheLockDecidesAndOnlyItsHolderIsAskedToShowItself) {
  // Only equal pids, 4242 and 4242, lead to show_running_and_end; a different pid, or one missing
  // on either side, ends with the message.
  const Case cases[] = {
      {"alone",
       {InstanceLock::held, std::nullopt, {false, std::nullopt}},
       InstanceAction::start,
       false,
       false},
      {"alone, the bus name held by another program",
       {InstanceLock::held, std::nullopt, {true, 777}},
       InstanceAction::start,
       false,
       true},
      {"the running program owns the bus name",
       {InstanceLock::held_elsewhere, 4242, {true, 4242}},
       InstanceAction::show_running_and_end,
       false,
       false},
      {"another program owns the bus name",
       {InstanceLock::held_elsewhere, 4242, {true, 777}},
       InstanceAction::end,
       true,
       false},
      {"the bus does not say who owns the name",
       {InstanceLock::held_elsewhere, 4242, {true, std::nullopt}},
       InstanceAction::end,
       true,
       false},
      {"the holder is not known",
       {InstanceLock::held_elsewhere, std::nullopt, {true, 4242}},
       InstanceAction::end,
       true,
       false},
      {"no session bus",
       {InstanceLock::held_elsewhere, 4242, {false, std::nullopt}},
       InstanceAction::end,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const InstanceDecision decision = decide_instance(c.facts);
    EXPECT_EQ(decision.action, c.action);
    EXPECT_EQ(decision.to_stderr, c.says_already_running ? "Lockwren is already running.\n" : "");
    EXPECT_EQ(!decision.to_log.empty(), c.logs_why);
  }
  // Picks the row with pid 777 by its position, so a row added above it would break this check.
  const InstanceDecision foreign = decide_instance(cases[1].facts);
  EXPECT_EQ(foreign.to_log,
            "The application's name on the session bus is held by another program (pid 777) while "
            "no other Lockwren runs; started without it");
}

TEST(InstanceDecisionTest, WithoutTheLockItStartsAndSaysThatASecondStartWouldNotBeNoticed) {
  // The bus name has an owner here, 4242, yet that does not stop the start.
  const InstanceDecision decision =
      decide_instance({InstanceLock::unavailable, std::nullopt, {true, 4242}});
  EXPECT_EQ(decision.action, InstanceAction::start);
  EXPECT_EQ(decision.to_stderr,
            "Lockwren: the instance lock could not be taken; a second start would not be "
            "noticed.\n");
}

// A start that goes on must not wait on the bus before its window; one that finds the lock taken
// must ask it, or the running window is never shown.
TEST(InstanceDecisionTest, OnlyAStartThatFindsTheLockTakenReadsTheHolderAndAsksTheBus) {
  struct StartCase {
    const char* label;
    InstanceLock lock;
    bool asks;
    InstanceAction action;
  };
  const StartCase cases[] = {
      {"the lock taken here", InstanceLock::held, false, InstanceAction::start},
      {"no lock to take", InstanceLock::unavailable, false, InstanceAction::start},
      {"the lock held by the name's owner", InstanceLock::held_elsewhere, true,
       InstanceAction::show_running_and_end},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.label);
    int holder_reads = 0;
    int bus_asks = 0;
    const InstanceDecision decision = decide_start(
        c.lock,
        [&] {
          ++holder_reads;
          return std::optional<long>(4242);
        },
        [&] {
          ++bus_asks;
          return platform::BusName{true, 4242};
        });
    EXPECT_EQ(holder_reads, c.asks ? 1 : 0);
    EXPECT_EQ(bus_asks, c.asks ? 1 : 0);
    EXPECT_EQ(decision.action, c.action);
    EXPECT_TRUE(decision.to_log.empty());
  }
}

// The name is taken once the window is up; what it says then is logged as before.
TEST(InstanceDecisionTest, TheNameTakenLaterIsLoggedOnlyWhenAnotherProgramHoldsIt) {
  EXPECT_EQ(what_the_bus_name_says(InstanceLock::held, {true, 777}),
            "The application's name on the session bus is held by another program (pid 777) while "
            "no other Lockwren runs; started without it");
  EXPECT_EQ(what_the_bus_name_says(InstanceLock::held, {true, std::nullopt}),
            "The application's name on the session bus is held by another program (pid unknown) "
            "while no other Lockwren runs; started without it");
  EXPECT_EQ(what_the_bus_name_says(InstanceLock::held, {false, std::nullopt}), "");
  EXPECT_EQ(what_the_bus_name_says(InstanceLock::unavailable, {true, 777}), "");
}

}  // namespace
}  // namespace lockwren
