// Whole-file reading and replacement for the vault file. Failures come back as the system's text
// (see os_error.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lockwren::storage {

// Every byte of the file at `path`, following symbolic links. Only a regular file of at most
// `max_size` bytes is read: a directory fails with the system's text for one, anything else that
// is not a regular file (a FIFO, a device) with "Vault file is not a regular file", and a larger
// file with "Vault file is larger than ..." before any of it is read. A FIFO is opened without
// waiting for a writer.
Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_size);

// The text that read_whole_file and replace_file_atomically fail with for a path that names
// neither a regular file nor a directory.
inline constexpr const char* kNotARegularFile = "Vault file is not a regular file";

// Replaces the content of `path` with `data` so that a reader sees either the old or the new
// content, never a mixture, even if the process or the machine stops half-way: the data goes to
// a new file (mode 0600) next to it, is flushed to disk and is then renamed over `path`. On
// failure the old file is left as it was and the new one is removed. A path that names something
// other than a regular file (a FIFO, a device) is refused and left as it is. After a success, the
// new files of earlier replacements that were killed before their rename are removed too.
Status replace_file_atomically(const std::filesystem::path& path, std::string_view data);

// The same for a file that the person chose (an export): a symbolic link at `path` is refused with
// kLinkRefused and left as it is, and one that appears there meanwhile is replaced, never
// followed. The new file is made with O_EXCL, so no link planted beside it is followed either.
Status place_file_atomically(const std::filesystem::path& path, std::string_view data);

inline constexpr const char* kLinkRefused =
    "The chosen file is a symbolic link; nothing was written";

}  // namespace lockwren::storage
