#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quelstor {

// Replaces `path` with `content` in one step: a temporary file beside it is written, flushed to disk
// and renamed over the old one, then the folder is synced so the rename itself survives a crash. A
// crash or a full disk leaves either the old file or the new one, never a mix; on failure the
// temporary file is removed and the error names the file and the cause. The new file gets mode 0666
// less the process's umask, as any file the user creates.
Status WriteFileAtomically(const std::string& path, std::string_view content);

// A new, empty temporary file beside `target` (the target's name + ".tmp-" + six random letters),
// opened for writing, mode 0666 less the umask. The caller writes it, then CommitTemporary() or
// DiscardTemporary().
struct TemporaryFile {
  int fd = -1;
  std::string path;    // the temporary file
  std::string target;  // the file it is to replace
};
Result<TemporaryFile> CreateTemporaryBeside(const std::string& target);
// A temporary beside `target` holding `content`, flushed and closed, for a swap (pair_swap.h).
Result<TemporaryFile> WriteTemporaryBeside(const std::string& target, std::string_view content);
// Flushes the file to disk and closes it; the temporary stays under its own name.
Status FinishTemporary(TemporaryFile& tmp);
// Renames a finished temporary over its target. Does not sync the folder (SyncFolderOf does), so
// that two renames can share one sync.
Status RenameTemporary(TemporaryFile& tmp);
// Closes (when open) and removes the temporary file; never fails.
void DiscardTemporary(TemporaryFile& tmp);
// fsync of the folder that holds `path`, so that a rename or an unlink in it is on disk.
Status SyncFolderOf(const std::string& path);

// Whether `name` (a plain file name) is a temporary of this unit; `target` receives the name of the
// file it was to replace.
bool IsTemporaryName(std::string_view name, std::string* target = nullptr);

// Removes the temporary files an interrupted save left in `folder` (kill -9, a crash, a power cut).
// A temporary whose writer may still be alive must be kept: `may_remove(target_name)` decides, and
// the caller holds whatever lock its writers hold. Returns how many were removed.
int RemoveLeftoverTemporaries(const std::string& folder,
                              const std::function<bool(const std::string& target_name)>& may_remove);

// Reads a whole file. A missing file is an error like any other; callers that accept it check first.
Result<std::string> ReadWholeFile(const std::string& path);

// "strerror(errno)" for the current errno, as used in every file error message.
std::string ErrnoText(int err);

}  // namespace quelstor
