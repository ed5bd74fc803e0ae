// One program per user: what a start does when it finds another Lockwren, or the application's
// name on the session bus taken. The instance lock decides; the bus only carries the request to
// show the running window, and only to the program that holds the lock.
#pragma once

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

}  // namespace lockwren
