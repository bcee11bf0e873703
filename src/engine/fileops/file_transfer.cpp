/*
 * Runs a list of copies and moves one item after another, each with its own result, so that one
 * failure does not hold up the rest. CopyOrMoveFiles checks the source, the destination and a
 * taken name, then either renames within one device or has CopyEntry build the entry under a
 * temporary name that PlaceAt renames to the target. The helpers hand back an errno, which
 * OutcomeOfErrno turns into an outcome. One Run is shared by all items: its Tick counts bytes and
 * remembers a stop, after which the remaining items are only marked as stopped.
 */
#include "fileops/file_transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "core/unix_time.h"
#include "fileops/file_tree.h"

namespace quelstor {

namespace {

// The state of one run: the progress hook and its running count.
struct Run {
  const FileOpHooks& hooks;
  uint64_t done = 0;
  uint64_t total = 0;
  size_t item = 0;
  bool stopped = false;

  // False means stop. The answer is kept in `stopped`, so a later call returns false even if the
  // hook would then agree to go on.
  bool Tick(uint64_t bytes) {
    done += bytes;
    if (hooks.progress && !hooks.progress(done, total, item)) stopped = true;
    return !stopped;
  }
};

// Copies one regular file into a new file `to` (which must not exist), flushed and checked: the
// bytes written are the bytes the source holds at the end. Returns an errno, 0 on success.
int CopyRegular(const std::string& from, const std::string& to, const struct stat& st, Run& run) {
  // The caller's lstat saw a regular file; O_NOFOLLOW makes the open fail if a symbolic link has
  // taken its place since.
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    // Saved first, because close may overwrite errno.
    const int e = errno;
    ::close(in);
    return e;
  }
  constexpr size_t kBlock = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[kBlock]);
  uint64_t copied = 0;
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.get(), kBlock);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    // write may take fewer bytes than asked, so the loop resumes at `off`; an interrupted call
    // (EINTR) leaves `off` as it was and is tried again.
    for (ssize_t off = 0; off < got && error == 0;) {
      const ssize_t put = ::write(out, buffer.get() + off, static_cast<size_t>(got - off));
      if (put < 0) {
        if (errno != EINTR) error = errno;
        continue;
      }
      off += put;
    }
    if (error != 0) break;
    copied += static_cast<uint64_t>(got);
    // Counted once the whole block is written. ECANCELED is the code by which a stop travels up to
    // CopyOrMoveFiles.
    if (!run.Tick(static_cast<uint64_t>(got))) {
      error = ECANCELED;
      break;
    }
  }
  // Flushed before the caller renames the copy, so the final name is not given to data that is
  // still only in memory.
  if (error == 0 && ::fsync(out) != 0) error = errno;
  struct stat in_now {
  }, out_now{};
  if (error == 0 && (::fstat(in, &in_now) != 0 || ::fstat(out, &out_now) != 0)) error = errno;
  // A source that grew or shrank while it was read, or a short file on the destination, is not a copy.
  if (error == 0 && (static_cast<uint64_t>(out_now.st_size) != copied || in_now.st_size != out_now.st_size))
    error = EIO;
  if (error == 0) {
    // Set after the last write, which would otherwise move the modification time to now. The
    // values come from the lstat made before the source was read.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  // Some filesystems report a failed write only at close, so its result counts too, unless an
  // earlier error is already held.
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  return error;
}

// Copies the entry `from` (a file, a folder with everything below it, or a symbolic link) to the new
// path `to`. Returns an errno; EOPNOTSUPP for a device, FIFO or socket.
int CopyEntry(const std::string& from, const std::string& to, Run& run) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISREG(st.st_mode)) return CopyRegular(from, to, st, run);
  if (S_ISLNK(st.st_mode)) {
    // Some filesystems, such as /proc, report a link size of 0; PATH_MAX then serves as the buffer
    // size.
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(from.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    link.resize(static_cast<size_t>(n));
    return ::symlink(link.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (!S_ISDIR(st.st_mode)) return EOPNOTSUPP;
  // Owner-only but writable while it is filled: a source folder with mode 0555 would otherwise
  // refuse its own children here. The real mode follows once the contents are in.
  if (::mkdir(to.c_str(), 0700) != 0) return errno;
  std::vector<std::string> names;
  if (const int e = ListNames(from, names); e != 0) return e;
  for (const std::string& name : names)
    if (const int e = CopyEntry(from + "/" + name, to + "/" + name, run); e != 0) return e;
  // Adds no bytes but still asks the hook, so a tree of empty folders can be stopped too.
  if (!run.Tick(0)) return ECANCELED;
  ::chmod(to.c_str(), st.st_mode & 07777);
  // Comes after the children, since creating an entry in a folder updates that folder's
  // modification time.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return 0;
}

// A hidden name beside `target` that is free now.
std::string TemporaryBeside(const std::string& target) {
  static unsigned counter = 0;
  const std::string folder = EntryFolder(target);
  std::string base = EntryName(target);
  // Leaves room for the tag in front within the 255-byte limit that file names commonly have.
  if (base.size() > 120) base.resize(120);
  for (;;) {
    char tag[64];
    std::snprintf(tag, sizeof tag, ".qel-part-%d-%u-", static_cast<int>(::getpid()), ++counter);
    std::string path = folder + "/" + tag + base;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
  }
}

// Puts `from` at `target` in one rename. Without `replace` a name taken meanwhile is not overwritten
// (EEXIST). With it, a folder on either side is swapped aside first and removed after, so the old
// entry goes only once the new one is in its place.
int PlaceAt(const std::string& from, const std::string& target, bool replace) {
  if (!replace) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two codes mean that the kernel or the filesystem does not offer RENAME_NOREPLACE; a
    // look at the target followed by a plain rename stands in for it. Other errors, EEXIST and
    // EXDEV among them, go to the caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno;
  }
  struct stat old_st {
  }, new_st{};
  const bool old_exists = ::lstat(target.c_str(), &old_st) == 0;
  if (::lstat(from.c_str(), &new_st) != 0) return errno;
  // Between non-folders, rename replaces the target in one step. It refuses to put a folder over a
  // file, a file over a folder, or anything over a folder with contents, which is why those cases
  // take the detour below.
  if (!old_exists || (!S_ISDIR(old_st.st_mode) && !S_ISDIR(new_st.st_mode)))
    return ::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno;
  const std::string aside = TemporaryBeside(target);
  if (::rename(target.c_str(), aside.c_str()) != 0) return errno;
  if (::rename(from.c_str(), target.c_str()) != 0) {
    // The first error is the one reported; the old entry then goes back to its name.
    const int e = errno;
    ::rename(aside.c_str(), target.c_str());
    return e;
  }
  RemoveTree(aside);
  return 0;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder `inner` is `outer` or lies below it (both existing).
bool InsideOf(const std::string& inner, const std::string& outer) {
  // realpath resolves symbolic links and "..", so a destination reached by another route is still
  // recognised as lying inside the source.
  char a[PATH_MAX], b[PATH_MAX];
  if (::realpath(inner.c_str(), a) == nullptr || ::realpath(outer.c_str(), b) == nullptr) return false;
  const std::string in(a), out(b);
  // The byte after the prefix must be a slash: "/a/bc" is not inside "/a/b". The root already ends
  // in one, so it is tested apart.
  return in == out || (in.size() > out.size() && in.compare(0, out.size(), out) == 0 &&
                       (out == "/" || in[out.size()] == '/'));
}

}  // namespace

FileOpOutcome OutcomeOfErrno(int error) {
  switch (error) {
    case 0:
      return FileOpOutcome::kDone;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileOpOutcome::kNoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileOpOutcome::kDenied;
    case ECANCELED:
      return FileOpOutcome::kStopped;
    case EOPNOTSUPP:
      return FileOpOutcome::kUnsupported;
    case ENOENT:
      return FileOpOutcome::kVanished;
    default:
      return FileOpOutcome::kFailed;
  }
}

std::string FreeNameIn(const std::string& folder, const std::string& name) {
  // Only the last dot splits the name: "a.tar.gz" becomes "a.tar (2).gz", while ".profile", with
  // its dot at 0, becomes ".profile (2)".
  const size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    struct stat st {};
    if (::lstat((folder + "/" + candidate).c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
}

std::vector<FileOpResult> CopyOrMoveFiles(const std::vector<FileOpItem>& items,
                                          const std::string& destination, FileOpMode mode,
                                          const FileOpHooks& hooks) {
  std::vector<FileOpResult> results(items.size());
  Run run{hooks};
  // Summed before any work so that the hook sees a fixed total from the first call; a missing
  // source adds 0.
  for (const FileOpItem& item : items) run.total += TreeBytes(item.source);
  struct stat dest_st {};
  // Kept rather than returned at once: each item still gets a result, and a missing source is
  // reported as such before the destination's error is.
  const int dest_error = ::stat(destination.c_str(), &dest_st) == 0 ? 0 : errno;
  bool have_all_answer = false;
  ConflictAnswer all_answer;

  for (size_t i = 0; i < items.size(); ++i) {
    run.item = i;
    const FileOpItem& item = items[i];
    FileOpResult& r = results[i];
    r.source = item.source;
    r.target = destination + "/" + EntryName(item.source);
    if (run.stopped) {
      r.outcome = FileOpOutcome::kStopped;
      continue;
    }
    struct stat st {};
    if (::lstat(item.source.c_str(), &st) != 0) {
      r.error = errno;
      struct stat folder_st {};
      // A missing entry whose folder still exists has vanished; if the folder cannot be reached
      // either, the disk is taken as not connected.
      if (r.error == ENOENT)
        r.outcome = ::stat(EntryFolder(item.source).c_str(), &folder_st) == 0 ? FileOpOutcome::kVanished
                                                                              : FileOpOutcome::kNotConnected;
      else
        r.outcome = OutcomeOfErrno(r.error);
      continue;
    }
    if (dest_error != 0) {
      r.error = dest_error;
      r.outcome = OutcomeOfErrno(dest_error);
      continue;
    }
    if (S_ISREG(st.st_mode))
      r.changed =
          (item.indexed_size >= 0 && st.st_size != item.indexed_size) ||
          (item.indexed_modified != INT64_MIN && LocalUnixSeconds(st.st_mtime) != item.indexed_modified);
    // Without this check a copy would keep finding its own output among the entries it has to
    // copy.
    if (S_ISDIR(st.st_mode) && InsideOf(destination, item.source)) {
      r.outcome = FileOpOutcome::kIntoItself;
      continue;
    }

    // A name taken in the destination: the entry itself (copied or moved onto its own folder), or
    // another one, which is never replaced without an answer.
    bool replace = false;
    struct stat target_st {};
    // lstat, so a symbolic link that leads nowhere still counts as a taken name.
    if (::lstat(r.target.c_str(), &target_st) == 0) {
      // Moving an entry onto itself has nothing to do; copying it there makes a numbered duplicate
      // without asking.
      if (SameEntry(st, target_st)) {
        if (mode == FileOpMode::kMove) {
          r.outcome = FileOpOutcome::kSkipped;
          continue;
        }
        r.target = destination + "/" + FreeNameIn(destination, EntryName(item.source));
      } else {
        ConflictAnswer answer = all_answer;
        if (!have_all_answer) {
          answer = hooks.conflict ? hooks.conflict(item.source, r.target) : ConflictAnswer{};
          if (answer.apply_to_all) {
            have_all_answer = true;
            all_answer = answer;
          }
        }
        if (answer.choice == ConflictChoice::kStop) {
          run.stopped = true;
          r.outcome = FileOpOutcome::kStopped;
          continue;
        }
        if (answer.choice == ConflictChoice::kSkip) {
          r.outcome = FileOpOutcome::kSkipped;
          continue;
        }
        if (answer.choice == ConflictChoice::kKeepBoth)
          r.target = destination + "/" + FreeNameIn(destination, EntryName(item.source));
        else
          replace = true;
      }
    }

    // Measured before the rename, after which nothing is left at the source path to measure.
    const uint64_t bytes = TreeBytes(item.source);
    if (mode == FileOpMode::kMove && st.st_dev == dest_st.st_dev) {
      const int e = PlaceAt(item.source, r.target, replace);
      // Equal device numbers do not guarantee a rename: between two bind mounts of one filesystem
      // it gives EXDEV, and the item goes on to the copy below.
      if (e != EXDEV) {
        r.error = e;
        r.outcome = OutcomeOfErrno(e);
        // The rename is already settled, so a stop answered here affects the items after this one
        // and leaves this result as it is.
        run.Tick(bytes);
        continue;
      }
    }
    // Built beside the target, so the closing rename stays within one folder.
    const std::string temporary = TemporaryBeside(r.target);
    int e = CopyEntry(item.source, temporary, run);
    if (e == 0) e = PlaceAt(temporary, r.target, replace);
    if (e != 0) {
      // Does nothing if the copy failed before creating the temporary, as RemoveTree accepts a
      // missing path.
      RemoveTree(temporary);
      r.error = e;
      r.outcome = OutcomeOfErrno(e);
      if (e == ECANCELED) run.stopped = true;
      continue;
    }
    // Asks for the new name to reach the disk before a move deletes the source.
    SyncFolder(destination);
    r.outcome = FileOpOutcome::kDone;
    if (mode == FileOpMode::kMove) {
      if (const int gone = RemoveTree(item.source); gone != 0) {
        r.error = gone;
        r.outcome = FileOpOutcome::kSourceKept;
      }
    }
  }
  return results;
}

}  // namespace quelstor
