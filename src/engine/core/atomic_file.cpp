/*
 * Replaces a file in one step and reads files whole. WriteFileAtomically drives the path: a
 * temporary is created beside the target, filled, flushed and closed, then renamed over it, and
 * last the folder is synced. The TemporaryFile passed between the steps records what is still to
 * undo: an open fd must be closed, a non-empty path must be unlinked. The name pattern built here
 * is also the one the clean-up of leftovers recognises, so the two must change together.
 */
#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace quelstor {

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempLetters = 6;

// Gives "." for "a.ini", "/" for "/a.ini" and "/x" for "/x/a.ini"; the root needs its own case
// because cutting at slash 0 would leave an empty path.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomLetters() {
  // One generator per thread, so concurrent callers need no lock.
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 51);
  std::string s(kTempLetters, 'a');
  for (char& c : s) {
    int v = pick(gen);
    // 0..25 give a..z and 26..51 give A..Z: 27 becomes 'A' + 1, 'B'.
    c = static_cast<char>(v < 26 ? 'a' + v : 'A' + v - 26);
  }
  return s;
}

// Digits pass too, so this accepts more than RandomLetters produces.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string ErrnoText(int err) {
  return std::strerror(err);
}

Result<TemporaryFile> CreateTemporaryBeside(const std::string& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    TemporaryFile tmp;
    tmp.target = target;
    tmp.path = target + std::string(kTempMark) + RandomLetters();
    // 0666 through open() itself, so the umask applies as it does to every file the user makes.
    tmp.fd = ::open(tmp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (tmp.fd >= 0) return tmp;
    // O_EXCL turns a name already in use into EEXIST, the one failure another random name can
    // cure; others end the loop at once.
    if (errno != EEXIST)
      return Error{"cannot create a temporary file beside " + target + ": " + ErrnoText(errno)};
  }
  return Error{"cannot create a temporary file beside " + target + ": every name tried is taken"};
}

Status FinishTemporary(TemporaryFile& tmp) {
  if (::fsync(tmp.fd) != 0) {
    // Saved first, since building the message may change errno. The descriptor stays open here for
    // DiscardTemporary to close.
    int err = errno;
    return Error{"cannot flush " + tmp.path + ": " + ErrnoText(err)};
  }
  int rc = ::close(tmp.fd);
  // Cleared even when close fails, so that a later DiscardTemporary does not close a number that
  // may by then belong to another file.
  tmp.fd = -1;
  if (rc != 0) return Error{"cannot write " + tmp.path + ": " + ErrnoText(errno)};
  return std::nullopt;
}

Status RenameTemporary(TemporaryFile& tmp) {
  if (::rename(tmp.path.c_str(), tmp.target.c_str()) != 0)
    return Error{"cannot replace " + tmp.target + ": " + ErrnoText(errno)};
  // The temporary name no longer exists; with the path empty, a later DiscardTemporary unlinks
  // nothing.
  tmp.path.clear();
  return std::nullopt;
}

// Resets both fields, so a second call does nothing.
void DiscardTemporary(TemporaryFile& tmp) {
  if (tmp.fd >= 0) ::close(tmp.fd);
  tmp.fd = -1;
  if (!tmp.path.empty()) ::unlink(tmp.path.c_str());
  tmp.path.clear();
}

Status SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open the folder " + folder + ": " + ErrnoText(errno)};
  // Some filesystems refuse fsync on a directory (EINVAL); the rename is then as durable as they make it.
  Status st;
  if (::fsync(fd) != 0 && errno != EINVAL)
    st = Error{"cannot sync the folder " + folder + ": " + ErrnoText(errno)};
  ::close(fd);
  return st;
}

Result<TemporaryFile> WriteTemporaryBeside(const std::string& target, std::string_view content) {
  auto tmp = CreateTemporaryBeside(target);
  if (!tmp) return tmp.error();
  const char* p = content.data();
  size_t left = content.size();
  // write may take fewer bytes than asked, so the loop advances by what was taken; empty content
  // skips it and yields an empty file.
  while (left > 0) {
    ssize_t n = ::write(tmp->fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      DiscardTemporary(*tmp);
      return Error{"cannot write " + target + ": " + ErrnoText(err)};
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (Status st = FinishTemporary(*tmp)) {
    DiscardTemporary(*tmp);
    return Error{st->message + " (" + target + ")"};
  }
  return tmp;
}

Status WriteFileAtomically(const std::string& path, std::string_view content) {
  auto tmp = WriteTemporaryBeside(path, content);
  if (!tmp) return tmp.error();
  if (Status st = RenameTemporary(*tmp)) {
    DiscardTemporary(*tmp);
    return st;
  }
  // An error from here comes after the rename: the new content is already in place, only its
  // durability is in doubt.
  return SyncFolderOf(path);
}

bool IsTemporaryName(std::string_view name, std::string* target) {
  // Keeps the subtraction below from wrapping around and guarantees a target name of at least one
  // character.
  if (name.size() <= kTempMark.size() + kTempLetters) return false;
  // For "a.ini.tmp-AbCdEf", 16 characters, mark is 16 - 6 - 5 = 5, and the target is "a.ini".
  const size_t mark = name.size() - kTempLetters - kTempMark.size();
  if (name.substr(mark, kTempMark.size()) != kTempMark) return false;
  for (char c : name.substr(name.size() - kTempLetters))
    if (!IsLetter(c)) return false;
  if (target) *target = std::string(name.substr(0, mark));
  return true;
}

int RemoveLeftoverTemporaries(const std::string& folder,
                              const std::function<bool(const std::string& target_name)>& may_remove) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* d = ::readdir(dir)) {
    std::string target;
    if (!IsTemporaryName(d->d_name, &target) || !may_remove(target)) continue;
    struct stat st;
    // Only regular files go: a link is judged as itself, not by what it points to.
    if (::fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dirfd(dir), d->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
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
