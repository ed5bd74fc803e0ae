/*
 * Makes each level from the top with mode 0700; existing directories keep their mode, and a plain
 * file in the path gives false.
 */
#include "core/private_dir.h"

#include <sys/stat.h>

#include <cerrno>

namespace lockwren {

bool create_private_directories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const std::filesystem::path& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  std::error_code ignored;
  return std::filesystem::is_directory(dir, ignored);
}

}  // namespace lockwren
