// The program holds the master key and the whole vault in memory: a core dump would write them to
// disk in the clear.
#pragma once

#include <string>

namespace lockwren {

// Sets the core size limit to zero (soft and hard, so children such as the web process inherit it
// and cannot raise it) and marks the process as not dumpable, which also keeps other processes of
// the same user from attaching to it. Returns the system's text of the first failure, or empty.
std::string forbid_core_dumps();

}  // namespace lockwren
