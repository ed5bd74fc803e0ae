// One program per vault: an advisory lock on a file beside the log, held for the life of the
// process, so that two programs of the same user never both rewrite the whole vault.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lockwren {

enum class InstanceLock {
  held,            // this process holds it now, until it ends
  held_elsewhere,  // another process holds it
  unavailable,     // the lock file could not be opened or locked at all
};

// Takes the write lock of `file` (created owner-only if missing, never through a symbolic link)
// without waiting. The lock belongs to the open file, which stays open until the process ends.
// The holder writes its process id into the file.
InstanceLock hold_instance_lock(const std::filesystem::path& file);

// The process id that the lock's holder wrote into `file`; nullopt when there is none to read.
std::optional<long> instance_lock_holder(const std::filesystem::path& file);

// The lock file: "lockwren.lock" in the log directory.
std::filesystem::path instance_lock_path();

}  // namespace lockwren
