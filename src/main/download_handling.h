// Exports and backups that the page hands to the person as files. WebKit writes a download
// itself, in its network process, deleting and creating the file anew with its own flags; so it
// writes only inside a private folder of ours, and the finished file is then placed where the
// person chose by storage's atomic, owner-only write, which never follows a symbolic link. The
// folder is in memory where the system offers one: a clear-text export that a crash leaves
// behind is then gone at logout and never reaches a backup.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace lockwren {

// Where downloads are written: a folder of this home's own in the program's private runtime
// folder when there is one (private_dir.h), else `fallback`, this home's private folder on disk.
std::filesystem::path download_staging_root(const std::filesystem::path& fallback);

class DownloadHandling {
 public:
  // `root`: the private folder that downloads are written into. What an earlier run left there,
  // or in `earlier_root` (where a run without a runtime folder wrote them), is removed.
  explicit DownloadHandling(std::filesystem::path root,
                            const std::filesystem::path& earlier_root = {});

  // A new path below the root for a download of `name`; nullopt with `error` when none can be
  // made.
  std::optional<std::filesystem::path> stage(std::string_view name, std::string& error) const;

  // Places a finished download, removes what was staged, and answers the script that tells the
  // page (a "lockwren-download" event whose detail is {file, outcome, reason}).
  std::string end(const platform::DownloadEnd& end) const;

 private:
  std::filesystem::path root_;
};

}  // namespace lockwren
