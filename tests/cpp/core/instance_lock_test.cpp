#include "core/instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "testing/test_env.h"

namespace lockwren {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  fs::path file = home.path() / "lockwren.lock";
};

// The lock belongs to one open file: a second opening, as in a second program, finds it taken.
TEST_F(InstanceLockTest, TheSecondHolderFindsItTakenUntilTheFirstEnds) {
  EXPECT_EQ(testing::run_in_child([&] {
              const InstanceLock first = hold_instance_lock(file);
              const InstanceLock second = hold_instance_lock(file);
              return std::to_string(first == InstanceLock::held) +
                     std::to_string(second == InstanceLock::held_elsewhere);
            }),
            "11");
  // The child has ended, and its lock with it.
  EXPECT_EQ(hold_instance_lock(file), InstanceLock::held);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  EXPECT_EQ(instance_lock_holder(file), ::getpid());
}

// A second start asks only the lock's holder to show its window: it reads the holder's id.
TEST_F(InstanceLockTest, TheHolderIsReadBackOnlyFromAWholeNumber) {
  const std::pair<const char*, std::optional<long>> cases[] = {
      {"4242", 4242},       {"", std::nullopt},  {"42x", std::nullopt},
      {"-5", std::nullopt}, {"0", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [text, pid] : cases) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_EQ(instance_lock_holder(file), pid) << text;
  }
  fs::remove(file);
  EXPECT_EQ(instance_lock_holder(file), std::nullopt);
}

TEST_F(InstanceLockTest, ALinkInThePlaceOfTheLockFileIsNotFollowed) {
  const fs::path target = home.outside() / "target";
  std::ofstream(target) << "kept";
  fs::create_symlink(target, file);
  EXPECT_EQ(hold_instance_lock(file), InstanceLock::unavailable);
  EXPECT_EQ(fs::file_size(target), 4u);
}

TEST_F(InstanceLockTest, LivesInTheLogDirectory) {
  EXPECT_EQ(instance_lock_path(), home.log_dir() / "lockwren.lock");
}

}  // namespace
}  // namespace lockwren
