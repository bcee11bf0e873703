/*
 * Gives each run a private folder inside the temporary folder and copies files in and out of it.
 * Two flocks coordinate the runs: one on the temporary folder serialises making and tidying, one
 * on a run's own folder shows that the run is alive. Create holds the outer lock until its new
 * folder is locked too; Remove deletes the run's folder first and takes the outer lock only to try
 * removing the temporary folder. The copy functions share one loop and differ in how they open,
 * publish and clean up their target.
 */
#include "transfer/work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/atomic_file.h"

namespace quelstor {

namespace fs = std::filesystem;

namespace {

// A lone "/" stays as it is, so that the root does not become an empty path.
std::string NoTrailingDelim(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// `ec` carries the first failure up through the recursion; `out` then holds only part of the list,
// so callers must test `ec` before using it.
void Walk(const fs::path& root, const fs::path& rel, bool recursive, std::vector<std::string>& out,
          std::error_code& ec) {
  // The listing is finished and its iterator closed before any subfolder is entered, so a deep
  // tree does not keep one descriptor open per level.
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(root / rel, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  if (ec) return;
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const auto& e : entries) {
    // The status is that of the entry itself, so a link counts as neither file nor folder and is
    // skipped.
    const fs::file_status st = e.symlink_status(ec);
    if (ec) return;
    const fs::path child = rel / e.path().filename();
    if (fs::is_regular_file(st)) {
      out.push_back(child.string());
    } else if (recursive && fs::is_directory(st)) {
      Walk(root, child, true, out, ec);
      if (ec) return;
    }
  }
}

// A signal can interrupt the wait, which is then taken up again. Any other failure, a busy lock
// under LOCK_NB included, returns false with errno still set.
bool TakeFlock(int fd, int op) {
  while (::flock(fd, op) != 0)
    if (errno != EINTR) return false;
  return true;
}

// The temporary folder, opened and locked exclusively, when it is still the folder at `dir` once the
// lock is held (a run that removed it meanwhile leaves a descriptor of a folder no longer there).
// -1 with errno 0 means "made or removed meanwhile: try again".
int LockTemporaryFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) errno = 0;
    return -1;
  }
  struct stat held, now;
  if (!TakeFlock(fd, LOCK_EX) || ::fstat(fd, &held) != 0) {
    // close may change errno, which the caller reads to tell a failure from a lost race.
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  // The wait for the lock may have outlasted the folder. Device and inode show whether the path
  // still leads to the folder that is locked; a lock on a removed one would protect nothing.
  if (::lstat(dir.c_str(), &now) != 0 || now.st_dev != held.st_dev || now.st_ino != held.st_ino) {
    ::close(fd);
    errno = 0;
    return -1;
  }
  return fd;
}

// Removes every entry of the locked temporary folder that no live run holds: work folders of dead
// runs, and files or folders of any other kind (earlier versions worked in the folder itself).
void RemoveDeadEntries(int dir_fd, const std::string& dir) {
  // closedir closes the descriptor it was given, so it gets a duplicate. The flock belongs to the
  // open file both share and stays held through `dir_fd`.
  const int list_fd = ::dup(dir_fd);
  if (list_fd < 0) return;
  DIR* d = ::fdopendir(list_fd);
  if (!d) {
    ::close(list_fd);
    return;
  }
  // Names are gathered first and removed after the listing, so that the folder does not change
  // while readdir walks it.
  std::vector<std::string> dead;
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      const int held = ::openat(dir_fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A folder that cannot be opened cannot be tested, so it is left alone.
      if (held < 0) continue;
      // The lock is only tried, never waited for: a live run keeps its own until it ends. Every
      // failure counts as alive, which errs towards keeping the folder.
      const bool alive = ::flock(held, LOCK_EX | LOCK_NB) != 0;
      ::close(held);  // a dead run's folder cannot come alive again: no run makes a folder of its name
      if (alive) continue;
    }
    dead.emplace_back(name);
  }
  ::closedir(d);
  for (const std::string& name : dead) {
    // Errors are dropped: an entry that stays behind does not keep the new run from starting.
    std::error_code ec;
    fs::remove_all(dir + "/" + name, ec);
  }
}

}  // namespace

Result<WorkFolder> WorkFolder::Create(const std::string& temporary_folder, std::string_view kind) {
  const std::string dir = NoTrailingDelim(temporary_folder);
  // Each lost race with a run that removes or replaces the temporary folder costs one attempt; the
  // bound keeps this from going on forever.
  for (int attempt = 0; attempt < 50; ++attempt) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(dir.c_str()) != 0 &&
        errno != ENOENT)
      return Error{"cannot remove " + dir + ": " + ErrnoText(errno)};
    std::error_code ec;
    fs::create_directories(dir, ec);  // with the program folder, when --home named a new one
    if (ec) return Error{"cannot create the folder " + dir + ": " + ec.message()};
    const int dir_fd = LockTemporaryFolder(dir);
    if (dir_fd < 0) {
      if (errno == 0) continue;
      return Error{"cannot lock the folder " + dir + ": " + ErrnoText(errno)};
    }
    // Tidying comes before mkdtemp, because this run's folder, not yet locked, would pass for a
    // dead one.
    RemoveDeadEntries(dir_fd, dir);
    std::string path = dir + "/" + std::string(kind) + "-XXXXXX";
    int fd = -1;
    int err = 0;
    if (!::mkdtemp(path.data())) {
      err = errno;
    } else if ((fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0 ||
               !TakeFlock(fd, LOCK_EX | LOCK_NB)) {
      // errno is saved before the cleanup calls can change it, and the error is returned only
      // after the outer lock has been released below.
      err = errno;
      if (fd >= 0) ::close(fd);
      ::rmdir(path.c_str());
    }
    ::close(dir_fd);
    if (err != 0) return Error{"cannot create a work folder in " + dir + ": " + ErrnoText(err)};
    // The descriptor passes to the object still open, and with it the lock that marks this run as
    // alive.
    return WorkFolder(dir, path + "/", fd);
  }
  return Error{"cannot create a work folder in " + dir + ": it keeps being removed"};
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : temporary_(std::move(other.temporary_)), path_(std::move(other.path_)), fd_(other.fd_) {
  // Without this the destructor of the moved-from object would close the new owner's descriptor
  // and so give up its lock.
  other.fd_ = -1;
}

WorkFolder::~WorkFolder() {
  Remove();
}

Status WorkFolder::Remove() {
  // Makes a second call harmless, such as the destructor's after an explicit Remove.
  if (fd_ < 0) return std::nullopt;
  std::error_code ec;
  // The folder is emptied while its flock is still held, so a run that is tidying sees it as alive
  // and does not remove it at the same time.
  fs::remove_all(NoTrailingDelim(path_), ec);
  ::close(fd_);
  fd_ = -1;
  if (ec) return Error{"cannot remove the folder " + path_ + ": " + ec.message()};
  // Failing to get this lock is no error: the run's own folder is already gone.
  const int dir_fd = LockTemporaryFolder(temporary_);
  if (dir_fd >= 0) {
    ::rmdir(temporary_.c_str());  // fails while another run has its folder there: then it stays
    ::close(dir_fd);
  }
  return std::nullopt;
}

Result<std::vector<std::string>> ListFiles(const std::string& folder, bool recursive) {
  std::vector<std::string> out;
  std::error_code ec;
  Walk(fs::path(NoTrailingDelim(folder)), fs::path(), recursive, out, ec);
  if (ec) return Error{"cannot list the folder " + folder + ": " + ec.message()};
  return out;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Copies what `in` reads from its start to `out`; an error names the file that failed.
Status CopyBytes(int in, const std::string& from, int out, const std::string& to) {
  char buf[1 << 16];
  off_t offset = 0;
  for (;;) {
    // Reading by offset starts at the first byte wherever the descriptor stands, and leaves its
    // position unchanged.
    ssize_t n = ::pread(in, buf, sizeof buf, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot read " + from + ": " + ErrnoText(errno)};
    }
    if (n == 0) return std::nullopt;
    offset += n;
    const char* p = buf;
    size_t left = static_cast<size_t>(n);
    while (left > 0) {
      ssize_t w = ::write(out, p, left);
      if (w < 0) {
        if (errno == EINTR) continue;
        return Error{"cannot write " + to + ": " + ErrnoText(errno)};
      }
      p += w;
      left -= static_cast<size_t>(w);
    }
  }
}

}  // namespace

Status CopyFileReplacing(const std::string& from, const std::string& to) {
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer; the fstat below then
  // refuses whatever is not a regular file.
  int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return Error{"cannot read " + from + ": " + ErrnoText(errno)};
  struct stat st {};
  const int err = ::fstat(in, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EISDIR);
  if (err != 0) {
    ::close(in);
    return Error{"cannot read " + from + ": " + ErrnoText(err)};
  }
  auto tmp = CreateTemporaryBeside(to);
  if (!tmp) {
    ::close(in);
    return tmp.error();
  }
  Status failed = CopyBytes(in, from, tmp->fd, to);
  ::close(in);
  // Each step runs only if the ones before it succeeded, and the rename comes last, so an earlier
  // failure leaves `to` as it was.
  if (!failed && ::fchmod(tmp->fd, 0644) != 0) failed = Error{"cannot write " + to + ": " + ErrnoText(errno)};
  if (!failed) failed = FinishTemporary(*tmp);
  if (!failed) failed = RenameTemporary(*tmp);
  if (failed) {
    DiscardTemporary(*tmp);
    return failed;
  }
  return std::nullopt;
}

Status CopyDescriptorToNewFile(int fd, const std::string& from_name, const std::string& to) {
  // O_EXCL refuses an existing file, so the unlink after a failure can only hit the file made
  // here.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return Error{"cannot create " + to + ": " + ErrnoText(errno)};
  Status failed = CopyBytes(fd, from_name, out, to);
  if (::close(out) != 0 && !failed) failed = Error{"cannot write " + to + ": " + ErrnoText(errno)};
  if (failed) ::unlink(to.c_str());
  return failed;
}

// `out` stays open and belongs to the caller; after an error it may hold part of the content.
Status CopyFileToDescriptor(const std::string& from, int out, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return Error{"cannot read " + from + ": " + ErrnoText(errno)};
  Status failed = CopyBytes(in, from, out, to);
  ::close(in);
  return failed;
}

Status SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open " + path + ": " + ErrnoText(errno)};
  Status failed;
  if (::fsync(fd) != 0) failed = Error{"cannot flush " + path + ": " + ErrnoText(errno)};
  ::close(fd);
  return failed;
}

}  // namespace quelstor
