// Copying and moving found files into a folder the user chose. Nothing is done blindly: a name taken
// in the destination is never overwritten without an answer from `conflict`; every entry that could
// not be copied or moved comes back with the reason, for a summary at the end; and a move never
// leaves an entry in neither place:
//
// - same filesystem: one rename (no copy, nothing half-done);
// - other filesystem: the entry is copied under a hidden temporary name beside its target, flushed
//   (fsync), its size checked against the source, renamed to its name, and only then is the source
//   removed. A full destination, a Stop or any failure removes the temporary and leaves the source
//   untouched; a source that cannot be removed afterwards stays, and the entry is reported as copied
//   but not removed.
//
// Folders are copied with everything below them (symbolic links as links, never followed); other
// special files are refused. Names are bytes: `source` is the path on disk (a hit's stored path
// already found again, search/stored_path.h). Runs on the caller's thread; `progress` is called
// between blocks so a window can pump its events, and answers false to stop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quelstor {

enum class FileOpMode { kCopy, kMove };

enum class ConflictChoice { kSkip, kReplace, kKeepBoth, kStop };

struct ConflictAnswer {
  ConflictChoice choice = ConflictChoice::kSkip;
  bool apply_to_all = false;  // the same choice for every later conflict of this run, unasked
};

struct FileOpItem {
  std::string source;  // the entry's path on disk
  // What the index recorded, to tell an entry that changed since: -1 / INT64_MIN for unknown. The
  // time is stored seconds (local wall-clock time, core/unix_time.h).
  int64_t indexed_size = -1;
  int64_t indexed_modified = INT64_MIN;
};

enum class FileOpOutcome {
  kDone,          // copied or moved; `changed` says whether it differed from the index
  kSkipped,       // the name was taken and the answer was Skip
  kNotConnected,  // neither the entry nor its folder is there: its disk is not connected
  kVanished,      // its folder is there, the entry is not
  kNoSpace,       // the destination filled up (ENOSPC, EDQUOT, EFBIG); nothing was left there
  kDenied,        // a permission refusal or a read-only filesystem (EACCES, EPERM, EROFS)
  kSourceKept,    // moved by copying, but the source could not be removed: it is in both places
  kIntoItself,    // a folder cannot be copied or moved into itself
  kUnsupported,   // a device, a FIFO or a socket
  kFailed,        // any other error (`error` holds the errno)
  kStopped,       // the run was stopped before or during this entry; nothing of it was left
};

struct FileOpResult {
  std::string source;
  std::string target;  // where it went (kDone, kSourceKept), or would have gone
  FileOpOutcome outcome = FileOpOutcome::kFailed;
  int error = 0;         // the errno behind a failure
  bool changed = false;  // its size or time differed from the index (it was copied all the same)
};

struct FileOpHooks {
  // Asked for each name taken in the destination (unless an earlier answer applies to all).
  // Without it, a taken name is skipped.
  std::function<ConflictAnswer(const std::string& source, const std::string& target)> conflict;
  // Bytes done of the total so far and the index of the entry at work; false stops the run.
  std::function<bool(uint64_t done, uint64_t total, size_t item)> progress;
};

// Copies or moves each item into `destination` (an existing folder), in order; one result per item.
std::vector<FileOpResult> CopyOrMoveFiles(const std::vector<FileOpItem>& items,
                                          const std::string& destination, FileOpMode mode,
                                          const FileOpHooks& hooks);

// The first free name "stem (n).ext" (n from 2) in `folder` for `name`; a name without a "." or
// starting with its only "." takes the number at its end.
std::string FreeNameIn(const std::string& folder, const std::string& name);

// The failure outcome an errno stands for.
FileOpOutcome OutcomeOfErrno(int error);

}  // namespace quelstor
