#pragma once

#include <filesystem>
#include <string>

namespace lockwren {

// What the automation test build changes so that its journeys need not wait.
struct TestSettings {
  unsigned clipboard_clear_seconds = 0;  // 0: the program's own delay
  std::filesystem::path download_dir;    // empty: the person chooses where each download goes
};

// The start-up sequence: panic hook, hooks, context, then the shell's event loop until the
// application ends. Returns the process's exit status. `start_warning`, when not empty, is logged
// once the log is open.
int run(const TestSettings& test = {}, const std::string& start_warning = {});

// The delay before a copied or selected text is cleared: the `setting` (the settings' delay), or
// the test build's shorter one.
unsigned clipboard_clear_seconds(const TestSettings& test, unsigned setting);

}  // namespace lockwren
