#include "core/instance_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/log.h"

namespace lockwren {

InstanceLock hold_instance_lock(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return InstanceLock::unavailable;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // An open-file-description lock: unlike a process lock, closing another descriptor of the same
  // file elsewhere in the program does not drop it.
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return InstanceLock::held;  // fd stays open for good
  const int error = errno;
  ::close(fd);
  return error == EAGAIN || error == EACCES ? InstanceLock::held_elsewhere
                                            : InstanceLock::unavailable;
}

std::filesystem::path instance_lock_path() { return log::get_log_dir() / "lockwren.lock"; }

}  // namespace lockwren
