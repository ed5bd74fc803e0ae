#include "main/instance_decision.h"

namespace lockwren {

using platform::InstanceAction;

InstanceDecision decide_instance(const InstanceFacts& facts) {
  switch (facts.lock) {
    case InstanceLock::held:
      if (facts.bus.held_elsewhere) {
        return {InstanceAction::start, "",
                "The application's name on the session bus is held by another program (pid " +
                    (facts.bus.owner ? std::to_string(*facts.bus.owner) : std::string("unknown")) +
                    ") while no other Lockwren runs; started without it"};
      }
      return {InstanceAction::start, "", ""};
    case InstanceLock::held_elsewhere:
      if (facts.bus.held_elsewhere && facts.bus.owner && facts.lock_holder &&
          *facts.bus.owner == *facts.lock_holder) {
        return {InstanceAction::show_running_and_end, "", ""};
      }
      return {InstanceAction::end, "Lockwren is already running.\n", ""};
    case InstanceLock::unavailable:
      break;
  }
  return {InstanceAction::start,
          "Lockwren: the instance lock could not be taken; a second start would not be noticed.\n",
          ""};
}

InstanceDecision decide_start(InstanceLock lock, const std::function<std::optional<long>()>& holder,
                              const std::function<platform::BusName()>& ask_bus) {
  if (lock != InstanceLock::held_elsewhere) return decide_instance({lock, std::nullopt, {}});
  return decide_instance({lock, holder(), ask_bus()});
}

std::string what_the_bus_name_says(InstanceLock lock, const platform::BusName& bus) {
  return decide_instance({lock, std::nullopt, bus}).to_log;
}

}  // namespace lockwren
