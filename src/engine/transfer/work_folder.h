// File chores of export and import around the work folder "tmp": emptying it, listing it, copying
// and moving files out of it. Nothing here follows a symbolic link: a link inside the work folder is
// removed as a link, never entered, and never taken for the file it points to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

// Creates `folder` (and its parents) when missing, else deletes everything inside it.
Status ResetWorkFolder(const std::string& folder);

// Deletes `folder` with everything inside it; a missing folder is fine.
Status RemoveWorkFolder(const std::string& folder);

// The regular files below `folder`, as paths relative to it, in byte order of those paths, folders
// entered depth-first. `recursive` false lists only the files directly inside.
Result<std::vector<std::string>> ListFiles(const std::string& folder, bool recursive);

// Copies `from` to `to`, replacing `to` in one step (written beside it, then renamed).
Status CopyFileReplacing(const std::string& from, const std::string& to);

// Moves `from` to `to`. With `replace` false the move fails (EEXIST) when `to` exists; with it true
// an existing file is replaced in one step. Works across file systems (copy, then delete).
Status MoveFile(const std::string& from, const std::string& to, bool replace);

// A name that stays inside the folder it is joined to: not empty, no "/", not "." or "..".
bool IsPlainFileName(std::string_view name);

// Whether a regular file (not a link) exists at `path`.
bool IsRegularFile(const std::string& path);

}  // namespace quelstor
