#pragma once

#include <string>

namespace lockwren::storage {

// The text of a failed system call as the commands report it: the system's description of the
// error number, then " (os error N)", e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace lockwren::storage
