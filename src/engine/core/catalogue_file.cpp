/*
 * Opens a path for reading only if it is a regular file, and reads such a file whole. The type is
 * checked on the open descriptor, not on the path, so the file checked is the file read. Errors
 * from system calls carry errno as their code, which lets callers tell a missing file from other
 * failures.
 */
#include "core/catalogue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/atomic_file.h"

namespace quelstor {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

}  // namespace

Result<int> OpenCatalogueFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; O_NOFOLLOW makes a link fail with ELOOP.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP) return Error{"cannot open " + path + ": it is a symbolic link, not a file", ELOOP};
    return Error{"cannot open " + path + ": " + ErrnoText(err), err};
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Error{"cannot open " + path + ": " + ErrnoText(err), err};
  }
  // fstat comes after the open because O_NOFOLLOW stops only links; folders and devices can still
  // open read-only.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Error{"cannot open " + path + ": it is " + std::string(KindOf(st.st_mode)) + ", not a file",
                 EINVAL};
  }
  // Regular files never block; the flag is dropped so that later reads behave as usual everywhere.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // The caller now owns the descriptor and must close it; the error paths above have closed it
  // already.
  return fd;
}

Result<std::string> ReadCatalogueFile(const std::string& path) {
  auto fd = OpenCatalogueFile(path);
  if (!fd) return fd.error();
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(*fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data came, so it is simply repeated.
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(*fd);
      return Error{"cannot read " + path + ": " + ErrnoText(err), err};
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(*fd);
  return out;
}

}  // namespace quelstor
