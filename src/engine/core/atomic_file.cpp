#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quelstor {

std::string ErrnoText(int err) { return std::strerror(err); }

Status WriteFileAtomically(const std::string& path, std::string_view content) {
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return Error{"cannot create a temporary file beside " + path + ": " + ErrnoText(errno)};
  auto fail = [&](const char* what) {
    int err = errno;
    close(fd);
    unlink(tmp.c_str());
    return Error{std::string("cannot ") + what + " " + path + ": " + ErrnoText(err)};
  };
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fchmod(fd, 0644) != 0) return fail("set the permissions of");
  if (fsync(fd) != 0) return fail("flush");
  if (close(fd) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return Error{"cannot write " + path + ": " + ErrnoText(err)};
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return Error{"cannot replace " + path + ": " + ErrnoText(err)};
  }
  return std::nullopt;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open " + path + ": " + ErrnoText(errno)};
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      return Error{"cannot read " + path + ": " + ErrnoText(err)};
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

}  // namespace quelstor
