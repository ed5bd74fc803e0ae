// One program per user: what a start does when it finds another Lockwren, or the application's
// name on the session bus taken. The instance lock decides; the bus only carries the request to
// show the running window, and only to the program that holds the lock.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/instance_lock.h"
#include "platform/shell.h"

namespace lockwren {

struct InstanceFacts {
  InstanceLock lock;
  std::optional<long> lock_holder;  // the process id the lock's holder wrote
  platform::BusName bus;
};

struct InstanceDecision {
  platform::InstanceAction action;
  std::string to_stderr;  // said on standard error, if anything
  std::string to_log;     // written to the log once it is open, if anything
};

InstanceDecision decide_instance(const InstanceFacts& facts);

// The decision of a start that has tried the lock. Waiting on the bus costs a start that goes on
// its first screen's time, so only a start that finds the lock held elsewhere reads the holder
// and asks the bus; a start that goes on takes the name later (what_the_bus_name_says).
InstanceDecision decide_start(InstanceLock lock, const std::function<std::optional<long>()>& holder,
                              const std::function<platform::BusName()>& ask_bus);

// What the log says, if anything, once a start that went on with `lock` has taken the name and
// found it as `bus`.
std::string what_the_bus_name_says(InstanceLock lock, const platform::BusName& bus);

}  // namespace lockwren
