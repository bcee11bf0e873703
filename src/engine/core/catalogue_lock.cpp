#include "core/catalogue_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/atomic_file.h"
#include "core/catalogue_names.h"
#include "core/database_options_file.h"
#include "core/pair_swap.h"
#include "core/run_outcomes.h"

namespace quelstor {

namespace {

std::string LockPath(const std::string& databases_folder) {
  return databases_folder + std::string(kLockFileName);
}

Result<int> OpenLockFile(const std::string& databases_folder) {
  std::string folder = databases_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
    return Error{"cannot create the databases folder " + databases_folder + ": " + ErrnoText(errno)};
  const std::string path = LockPath(databases_folder);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open the lock file " + path + ": " + ErrnoText(errno)};
  return fd;
}

// The byte of the lock file that stands for a database: a 62-bit FNV-1a hash of its RealName, away
// from offset 0. Two names that share a byte only serialise their runs; they lose nothing.
off_t SlotOf(std::string_view real_name) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : real_name) h = (h ^ c) * 1099511628211ull;
  return static_cast<off_t>((h >> 2) | 1);
}

bool TrySlot(int fd, std::string_view real_name, short type, int cmd) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = SlotOf(real_name);
  fl.l_len = 1;
  return ::fcntl(fd, cmd, &fl) == 0;
}

// With the exclusive lock held no registry write and no swap is under way, so what an interrupted one
// left can be finished or removed: the journals first (their temporaries are needed), then every
// temporary of Databases.ini, of the options and last-runs files or of a journal, and those of index files
// whose database no run holds.
void TidyDatabasesFolder(const std::string& databases_folder) {
  FinishInterruptedSwaps(databases_folder);
  RemoveLeftoverTemporaries(databases_folder, [&](const std::string& target) {
    if (target == kRegistryFileName || target == kOptionsFileName || target == kRunOutcomesFileName ||
        EndsWith(target, kSwapJournalSuffix))
      return true;
    for (std::string_view ext : kDatabaseFileExts)
      if (EndsWith(target, ext))
        return !DatabaseBeingIndexed(databases_folder, std::string_view(target).substr(0, target.size() - 4));
    // An import lands a readme through the same swap as its pairs; only a writer holding this lock
    // makes such a temporary, so one seen now is dead.
    return HasReadmePrefix(target);
  });
}

}  // namespace

Result<RegistryLock> RegistryLock::Acquire(const std::string& databases_folder, Mode mode) {
  auto fd = OpenLockFile(databases_folder);
  if (!fd) return fd.error();
  const int op = mode == Mode::kExclusive ? LOCK_EX : LOCK_SH;
  while (::flock(*fd, op) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(*fd);
    return Error{"cannot lock " + LockPath(databases_folder) + ": " + ErrnoText(err)};
  }
  if (mode == Mode::kExclusive) TidyDatabasesFolder(databases_folder);
  return RegistryLock(*fd);
}

Result<RegistryLock> LockPairForReading(const std::string& databases_folder, std::string_view real_name) {
  auto lock = RegistryLock::Acquire(databases_folder, RegistryLock::Mode::kShared);
  if (!lock ||
      (!SwapPending(databases_folder, real_name) && !SwapPending(databases_folder, kCatalogueSwapName)))
    return lock;
  lock->Release();
  if (auto ex = RegistryLock::Acquire(databases_folder, RegistryLock::Mode::kExclusive); !ex) return ex;
  return RegistryLock::Acquire(databases_folder, RegistryLock::Mode::kShared);
}

RegistryLock& RegistryLock::operator=(RegistryLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

RegistryLock::~RegistryLock() {
  Release();
}

void RegistryLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the flock
  fd_ = -1;
}

Result<DatabaseLock> DatabaseLock::TryAcquire(const std::string& databases_folder,
                                              std::string_view real_name) {
  auto fd = OpenLockFile(databases_folder);
  if (!fd) return fd.error();
  // A lock file opened read-only (a folder the user may not write) takes a read lock: it still keeps
  // out a writer, and such a user cannot write index files anyway.
  const int flags = ::fcntl(*fd, F_GETFL);
  const short type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  if (TrySlot(*fd, real_name, type, F_OFD_SETLK)) return DatabaseLock(*fd, false);
  int err = errno;
  ::close(*fd);
  if (err == EAGAIN || err == EACCES) return DatabaseLock(-1, true);
  return Error{"cannot lock " + LockPath(databases_folder) + ": " + ErrnoText(err)};
}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    busy_ = other.busy_;
    other.fd_ = -1;
  }
  return *this;
}

DatabaseLock::~DatabaseLock() {
  Release();
}

void DatabaseLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // an open-file-description lock goes with its last descriptor
  fd_ = -1;
}

void RemoveDeadTemporariesOf(const std::string& databases_folder, std::string_view real_name) {
  // Taking the lock finishes any swap that still needs a temporary of this database.
  auto lock = RegistryLock::Acquire(databases_folder);
  if (!lock) return;
  RemoveLeftoverTemporaries(databases_folder, [&](const std::string& target) {
    for (std::string_view ext : kDatabaseFileExts)
      if (target.size() == real_name.size() + ext.size() && EndsWith(target, ext) &&
          std::string_view(target).substr(0, real_name.size()) == real_name)
        return true;
    return false;
  });
}

bool DatabaseBeingIndexed(const std::string& databases_folder, std::string_view real_name) {
  auto fd = OpenLockFile(databases_folder);
  if (!fd) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = SlotOf(real_name);
  fl.l_len = 1;
  const bool busy = ::fcntl(*fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(*fd);
  return busy;
}

}  // namespace quelstor
