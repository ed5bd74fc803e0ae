// Exports and backups that the page hands to the person as files. WebKit writes a download
// itself, in its network process, deleting and creating the file anew with its own flags; so it
// writes only inside a private folder of ours, and the finished file is then placed where the
// person chose by storage's atomic, owner-only write, which never follows a symbolic link.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace lockwren {

class DownloadHandling {
 public:
  // `root`: the private folder that downloads are written into; what an earlier run left there
  // is removed.
  explicit DownloadHandling(std::filesystem::path root);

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
