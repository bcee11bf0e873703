// The desktop's trash, as file managers share it (the freedesktop.org trash layout): a trash folder
// holds files/ (the trashed entries) and info/ (one NAME.trashinfo per entry, naming where it came
// from and when it was trashed), so the desktop's file manager lists them and can put them back.
//
// - An entry on the filesystem of the home trash goes to $XDG_DATA_HOME/Trash (~/.local/share/Trash),
//   with its absolute path in the info file.
// - An entry on another filesystem is never copied across: it goes to the trash at the top of its own
//   mount, $topdir/.Trash/$uid when the administrator made a sticky, real $topdir/.Trash, else
//   $topdir/.Trash-$uid (made 0700 when missing), with its path relative to $topdir.
//
// The info file is made first, with a name free in both folders (O_EXCL), then the entry is renamed
// into files/; a rename that fails removes the info file again, so nothing half-trashed remains.
#pragma once

#include <ctime>
#include <string>

#include "core/result.h"

namespace quelstor {

struct TrashedEntry {
  std::string trash_folder;  // the trash used (holding files/ and info/)
  std::string trashed_path;  // where the entry is now: trash_folder/files/NAME
  std::string info_path;     // trash_folder/info/NAME.trashinfo
};

// The home trash: $XDG_DATA_HOME/Trash, or $HOME/.local/share/Trash when XDG_DATA_HOME is unset or
// not absolute. Empty when neither gives a folder.
std::string HomeTrashFolder();

// Moves the entry at `path` (absolute; a file, a folder or a link, not followed) to the trash, with
// `when` as its deletion time (written in local time). The error carries the errno: EXDEV when its
// mount has no trash that can be made, ENOENT when the entry is gone, EACCES / EROFS when it may not
// be moved.
Result<TrashedEntry> MoveToTrash(const std::string& path, std::time_t when);

// "Path=" of an info file: every byte outside the unreserved set and "/" as %XX.
std::string TrashPathEscape(const std::string& path);

// Removes the entry at `path` for good (a folder with everything below it). Returns an errno, 0 on
// success.
int DeletePermanently(const std::string& path);

}  // namespace quelstor
