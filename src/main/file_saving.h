// Files that the page hands to the person: the page sends the clear-text export's bytes with the
// command save_file, and save_vault_backup reads the vault file here for the encrypted backup, so
// that it never crosses the bridge. The person chooses where it goes, storage
// places it there (owner-only, atomic, never following a symbolic link) and the page hears how it
// ended from a "lockwren-download" event whose detail is {file, outcome, reason}. No other
// process ever holds the file's bytes, and this one wipes them once the file is written.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/shell.h"
#include "web/command_answer.h"

namespace lockwren {

class FileSaving {
 public:
  // Asks where the file `name` goes and answers later (WindowControl::choose_save_path).
  using ChooseSavePath = std::function<void(
      const std::string& name, std::function<void(const platform::SaveChoice&)> answer)>;
  // Runs a script in the page (WindowControl::tell_page).
  using TellPage = std::function<void(const std::string& script)>;

  FileSaving(ChooseSavePath choose, TellPage tell);

  // Takes the file over and asks where it goes; the answer is null, or an error when the name is
  // no file name or another file still waits for its place. `content` is wiped in every case.
  CommandAnswer start(const std::string& name, std::string content);

  // The vault was locked: a file still waiting for its place is dropped and its content wiped;
  // nothing is written for it and its page, which is gone, hears nothing.
  void drop_pending();

 private:
  struct Pending;
  void end(Pending& pending, const platform::SaveChoice& choice);

  ChooseSavePath choose_;
  TellPage tell_;
  std::shared_ptr<Pending> pending_;
};

}  // namespace lockwren
