#include <cstdlib>

#include "main/app.h"

int main() {
  lockwren::TestSettings test;
#ifdef LOCKWREN_AUTOMATION
  // Test builds only: the clipboard journeys name a shorter delay.
  if (const char* text = std::getenv("LOCKWREN_CLIPBOARD_CLEAR_SECONDS"); text != nullptr) {
    test.clipboard_clear_seconds = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
  }
  // The export journeys name a folder instead of answering the file chooser.
  if (const char* directory = std::getenv("LOCKWREN_DOWNLOAD_DIR"); directory != nullptr) {
    test.download_dir = directory;
  }
#endif
  return lockwren::run(test);
}
