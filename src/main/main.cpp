#include <cstdlib>
#include <string>

#include "core/inspector_env.h"
#include "main/app.h"

int main() {
  lockwren::TestSettings test;
  std::string start_warning;
#ifndef LOCKWREN_AUTOMATION
  // Before WebKit, or any thread, starts.
  start_warning = lockwren::remove_inspector_variables();
#else
  // Test builds only: the clipboard journeys name a shorter delay.
  if (const char* text = std::getenv("LOCKWREN_CLIPBOARD_CLEAR_SECONDS"); text != nullptr) {
    test.clipboard_clear_seconds = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
  }
  // The export journeys name a folder instead of answering the file chooser.
  if (const char* directory = std::getenv("LOCKWREN_DOWNLOAD_DIR"); directory != nullptr) {
    test.download_dir = directory;
  }
#endif
  return lockwren::run(test, start_warning);
}
