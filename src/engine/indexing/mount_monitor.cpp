/*
 * Waits in poll() on an open mount table and turns the returned bits into one event; the object
 * owns the descriptor, so a move leaves -1 behind and just the last holder closes it.
 */
#include "indexing/mount_monitor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "core/atomic_file.h"

namespace quelstor {

Result<MountTableWatch> MountTableWatch::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open the mount table " + path + ": " + ErrnoText(errno), errno};
  return MountTableWatch(fd);
}

MountTableWatch& MountTableWatch::operator=(MountTableWatch&& other) noexcept {
  // Without this test a move onto itself would close the descriptor and then lose it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

MountTableWatch::~MountTableWatch() {
  if (fd_ >= 0) ::close(fd_);
}

MountTableWatch::Event MountTableWatch::Wait(int timeout_ms, int wake_fd) {
  pollfd fds[2] = {{fd_, POLLPRI, 0}, {wake_fd, POLLIN, 0}};
  const int n = ::poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms);
  if (n < 0) return errno == EINTR ? Event::kTimeout : Event::kError;
  if (n == 0) return Event::kTimeout;
  if (fds[0].revents & POLLPRI) return Event::kChanged;
  if (fds[0].revents & POLLNVAL) return Event::kError;
  // Any bit ends the sleep as a wake, since poll() also reports a hang-up or a bad descriptor
  // unasked.
  if (wake_fd >= 0 && fds[1].revents) return Event::kWoken;
  return Event::kTimeout;
}

}  // namespace quelstor
