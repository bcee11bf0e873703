// Advisory locks that let several processes (the window, a second window, qel, qel scheduled from
// cron) share one databases folder. All of them live on one file, databases folder + "Databases.lock",
// which is created when missing and never removed (removing a lock file races with its next user).
//
// - RegistryLock: flock on the whole file. Exclusive for every read-modify-write of Databases.ini and
//   for the swap of a database's new index pair into place; shared for a reader that opens both index
//   files of a database, so that it gets the old pair or the new pair, never one of each. Held for
//   milliseconds: never while a dialog waits for the user, never during a folder walk.
// - DatabaseLock: an open-file-description record lock on one byte of the same file, chosen by the
//   database's RealName. Held by the run that walks that database, from before the walk until its pair
//   is in place; a second run that cannot take it skips the database. flock and record locks on one
//   file do not interact on Linux, so the two kinds never block each other.
// A process that dies drops its locks with its file descriptors: nothing stays locked after kill -9.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace quelstor {

inline constexpr std::string_view kLockFileName = "Databases.lock";

class RegistryLock {
 public:
  enum class Mode { kShared, kExclusive };
  // Waits for the lock. Creates the databases folder (one level) and the lock file when missing.
  // Taken exclusively it first finishes what an interrupted writer left: a swap of index files is
  // rolled forward, temporary files of Databases.ini and of index pairs no run holds are removed.
  static Result<RegistryLock> Acquire(const std::string& databases_folder, Mode mode = Mode::kExclusive);

  RegistryLock(RegistryLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RegistryLock& operator=(RegistryLock&& other) noexcept;
  ~RegistryLock();
  void Release();

 private:
  explicit RegistryLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

class DatabaseLock {
 public:
  // Takes the indexing slot of `real_name` without waiting. `busy()` is true when another run
  // (this process or another) holds it; an error only when the lock file cannot be opened.
  static Result<DatabaseLock> TryAcquire(const std::string& databases_folder, std::string_view real_name);

  DatabaseLock(DatabaseLock&& other) noexcept : fd_(other.fd_), busy_(other.busy_) { other.fd_ = -1; }
  DatabaseLock& operator=(DatabaseLock&& other) noexcept;
  ~DatabaseLock();

  bool busy() const { return busy_; }
  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  DatabaseLock(int fd, bool busy) : fd_(fd), busy_(busy) {}
  int fd_ = -1;
  bool busy_ = false;
};

// For a reader of a database's index pair (the search, the browser, export): the shared lock, to be
// held while it opens both files and released once they are open (it keeps reading the pair it opened
// while a new one is swapped in). A swap that a crash interrupted is finished first.
Result<RegistryLock> LockPairForReading(const std::string& databases_folder, std::string_view real_name);

// For the run that has just taken the indexing slot of `real_name`: removes the temporaries of that
// database's files that an earlier run of it left (killed mid-walk). Nobody else can be writing them,
// and the exclusive lock it takes for the moment finishes any swap that still names one.
void RemoveDeadTemporariesOf(const std::string& databases_folder, std::string_view real_name);

// Whether a run holds the indexing slot of `real_name` right now (for Delete, which must not remove
// the files of a database being indexed). False when the lock file cannot be opened.
bool DatabaseBeingIndexed(const std::string& databases_folder, std::string_view real_name);

}  // namespace quelstor
