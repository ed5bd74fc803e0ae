// Moves the vault from the folder older Lockwrens kept it in to places::data_dir(), once, at
// start (the instance lock is held, so no other Lockwren touches either file meanwhile).
#pragma once

#include <filesystem>
#include <string>

namespace lockwren::storage {

enum class VaultMove {
  nothing_to_move,  // no file at `from`
  moved,
  both_exist,  // `to` is used, `from` stays as it is
  failed,      // `from` stays as it is; `error` says why
};

struct VaultMoveOutcome {
  VaultMove outcome;
  std::string error;
};

// Moves the file at `from` to `to` when there is none at `to`: a rename, or across file systems
// a copy that is flushed to disk and renamed into place before `from` is removed. Killed at any
// point, it leaves a whole vault at `from`, at `to`, or at both (never a half-written one under
// either name); the next move finishes the job.
VaultMoveOutcome move_vault_file(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// move_vault_file from places::old_vault_dir() into get_vault_dir(), logged under the storage
// target when there was something to move or both exist.
void move_vault_from_old_place();

}  // namespace lockwren::storage
