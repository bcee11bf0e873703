// File chores of export and import around their work folders: making one, listing it, copying files
// in and out, removing it. Nothing here follows a symbolic link: a link inside a work folder is
// removed as a link, never entered, and never taken for the file it points to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue_names.h"
#include "core/result.h"

namespace quelstor {

// A folder of one export or import run, inside the program's temporary folder ("tmp/import-Ab12Cd/"),
// so that runs in several processes at once never see each other's files. The run holds an flock on
// the folder's descriptor for as long as the object lives; a folder whose flock can be taken belongs
// to a run that died (kill -9, a crash) and is removed by the next run that makes a work folder, with
// anything else it finds in the temporary folder that no live run holds. Making, tidying and removing
// all happen under an flock on the temporary folder itself, so that a folder is never tidied between
// its making and its run's flock, and the temporary folder is never removed under a run that is about
// to make its folder in it.
class WorkFolder {
 public:
  // Makes the temporary folder when missing (a file or link in its place is removed, the link alone),
  // removes what dead runs left there, and makes this run's folder, named `kind` + "-" + six letters.
  static Result<WorkFolder> Create(const std::string& temporary_folder, std::string_view kind);

  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&&) = delete;
  ~WorkFolder();

  // The folder, with a trailing "/".
  const std::string& path() const { return path_; }

  // Removes the folder with everything inside it, then the temporary folder when no other run has a
  // folder there. Called by the destructor too; an error only says what stayed behind.
  Status Remove();

 private:
  WorkFolder(std::string temporary, std::string path, int fd)
      : temporary_(std::move(temporary)), path_(std::move(path)), fd_(fd) {}
  std::string temporary_;  // without a trailing "/"
  std::string path_;
  int fd_ = -1;
};

// The regular files below `folder`, as paths relative to it, in byte order of those paths, folders
// entered depth-first. `recursive` false lists only the files directly inside.
Result<std::vector<std::string>> ListFiles(const std::string& folder, bool recursive);

// Copies `from` to `to`, replacing `to` in one step (written beside it, then renamed).
Status CopyFileReplacing(const std::string& from, const std::string& to);

// Writes everything `fd` reads, from its start, to the new file `to` (which must not exist). For work
// files: not flushed to disk.
Status CopyDescriptorToNewFile(int fd, const std::string& from_name, const std::string& to);

// Appends the content of the regular file `from` to `out` (a file about to become `to`); not flushed.
Status CopyFileToDescriptor(const std::string& from, int out, const std::string& to);

// Flushes the regular file at `path` to disk.
Status SyncFile(const std::string& path);

// Whether a regular file (not a link) exists at `path`.
bool IsRegularFile(const std::string& path);

}  // namespace quelstor
