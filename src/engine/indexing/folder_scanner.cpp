#include "indexing/folder_scanner.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "core/app_folders.h"
#include "core/unix_time.h"
#include "format/index_format.h"

namespace quelstor {

namespace {

// The cores this process may run on (its affinity), which may be fewer than the machine's.
int UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

IndexMachine::IndexMachine(IndexFileWriter& out, const std::vector<std::string>& excluded,
                           std::function<void()> pump, std::function<bool()> stop, WalkOptions options)
    : out_(out),
      pump_(std::move(pump)),
      stop_(std::move(stop)),
      options_(options),
      listers_(options.listers >= 0 ? options.listers : UsableCores() - 1),
      now_(NowUnixSeconds()),
      lister_(excluded_, now_) {
  for (const auto& e : excluded) excluded_.insert(WithTrailingDelim(e));
}

void IndexMachine::IndexIncludedFolder(std::string_view folder) {
  if (Halted()) return;
  path_ = WithTrailingDelim(std::string(folder));
  out_.FolderRecord(folder_counter_, path_);
  last_folder_ = path_;
  if (listers_ > 0) {
    WalkAhead ahead(excluded_, now_, options_, listers_, path_);
    WalkListed(ahead, ahead.root());
    lister_threads_ = std::max(lister_threads_, ahead.lister_threads());
  } else {
    Walk(nullptr, nullptr);
  }
  ++folder_counter_;
}

bool IndexMachine::Proceed() {
  if (pump_) pump_();
  if (!stopped_ && stop_ && stop_()) stopped_ = true;
  return !Halted();
}

void IndexMachine::EnsureFolderRecord() {
  if (path_ == last_folder_) return;
  ++folder_counter_;
  last_folder_ = path_;
  out_.FolderRecord(folder_counter_, path_);
}

void IndexMachine::Record(std::string_view name, const ListedEntry& e) {
  out_.ItemRecord(folder_counter_, name, e.type, e.size, e.modified);
  out_.StampItem(e.inode, e.mtime_ns);
  ++item_counter_;
}

void IndexMachine::Unlistable() {
  ++unlistable_count_;
  if (unlistable_.size() < kMaxUnlistedPaths) unlistable_.push_back(path_);
}

void IndexMachine::NoDescriptor(int err) {
  if (!error_) error_ = Error{"cannot open " + path_ + ": " + std::strerror(err), err};
}

int IndexMachine::Reopen(size_t level) {
  size_t from = level;
  while (levels_[from].fd < 0) --from;  // level 0 is always held
  int fd = levels_[from].fd;
  for (size_t m = from + 1; m <= level; ++m) {
    const size_t start = levels_[m - 1].path_end;
    const std::string name = path_.substr(start, levels_[m].path_end - 1 - start);
    const int next = OpenFolderAt(fd, name.c_str(), levels_[m].id);
    const int err = errno;
    if (fd != levels_[from].fd) ::close(fd);
    if (next < 0) {
      if (OutOfDescriptors(err)) NoDescriptor(err);
      return -1;
    }
    fd = next;
  }
  return fd;
}

void IndexMachine::Walk(const char* name, const FolderIdentity* expected) {
  if (!Proceed()) return;

  const size_t parent = levels_.size() - 1;  // wraps for an included folder; not used then
  struct statx self;
  const int fd = lister_.Open(name ? levels_[parent].fd : -1, name, expected, path_, self);
  if (fd < 0 || !lister_.List(fd, self, path_)) {
    if (fd >= 0)
      ::close(fd);
    else if (lister_.out_of_descriptors())
      return NoDescriptor(EMFILE);
    Unlistable();
    return;
  }
  const std::vector<ListedEntry>& entries = lister_.entries();
  if (entries.empty()) {
    ::close(fd);
    return;
  }

  EnsureFolderRecord();
  const ListedEntry* last = nullptr;
  for (const ListedEntry& e : entries)
    if (e.type == 'a' || e.type == 'A') Record(lister_.NameOf(*(last = &e)), e);
  const size_t level = subfolders_.size();
  const size_t level_inodes = subfolder_inodes_.size();
  for (const ListedEntry& e : entries) {
    if (e.type != 'f' && e.type != 'F') continue;
    Record(lister_.NameOf(*(last = &e)), e);
    if (e.type == 'f') {
      subfolders_.append(lister_.NameOf(e)).push_back('\0');
      subfolder_inodes_.push_back(e.inode);
    }
  }
  if (last) AppendRecordName(current_item_.assign(path_), lister_.NameOf(*last));
  if (subfolders_.size() == level) {
    ::close(fd);
    return;
  }

  const size_t me = levels_.size();
  levels_.push_back({path_.size(), {self.stx_dev_major, self.stx_dev_minor, self.stx_ino}, fd, false, false});
  // Below the held levels the parent gives its descriptor up for this subtree; this folder hands it
  // back at its end when the parent still needs it.
  if (name && parent >= kHeldLevels) {
    Level& p = levels_[parent];
    ::close(p.fd);
    p.fd = -1;
    levels_[me].owes_parent = p.wants_back;
  }

  const size_t path_length = path_.size();
  size_t k = level_inodes;
  for (size_t pos = level; pos < subfolders_.size() && !Halted(); ++k) {
    size_t end = subfolders_.find('\0', pos);
    path_.append(subfolders_, pos, end - pos).push_back(kPathDelim);
    Level& l = levels_[me];
    if (l.fd < 0) l.fd = Reopen(me);
    if (l.fd >= 0) {
      l.wants_back = end + 1 < subfolders_.size() || l.owes_parent;
      const FolderIdentity id{l.id.dev_major, l.id.dev_minor, subfolder_inodes_[k]};
      // An entry listed without its inode (no search permission here) is opened without the check;
      // O_NOFOLLOW and O_DIRECTORY still hold, and such a folder cannot be opened anyway.
      Walk(subfolders_.c_str() + pos, id.inode ? &id : nullptr);
    } else if (Proceed()) {
      // This folder is no longer where it was listed: its subfolders cannot be reached from it.
      Unlistable();
    }
    path_.resize(path_length);
    pos = end + 1;
  }
  subfolders_.resize(level);
  subfolder_inodes_.resize(level_inodes);

  const Level l = levels_.back();
  levels_.pop_back();
  if (l.owes_parent && l.fd >= 0) {
    // Left at -1 when ".." is another folder now: the parent then opens itself again by name.
    levels_[parent].fd = OpenFolderAt(l.fd, "..", levels_[parent].id);
    if (levels_[parent].fd < 0 && OutOfDescriptors(errno)) NoDescriptor(errno);
  }
  if (l.fd >= 0) ::close(l.fd);
}

// The records, pump and stop test of Walk, in the same order; only the listing may come from ahead.
void IndexMachine::WalkListed(WalkAhead& ahead, FolderNode& n) {
  if (!Proceed()) return;
  if (++folders_walked_ >= options_.start_after_folders) ahead.StartListers();

  ahead.Await(n);
  path_ = n.path;
  if (!n.listed || n.entries.empty()) {
    ahead.Written(n);
    if (n.out_of_descriptors)
      NoDescriptor(EMFILE);
    else if (!n.listed)
      Unlistable();
    return;
  }

  EnsureFolderRecord();
  const ListedEntry* last = nullptr;
  for (const ListedEntry& e : n.entries)
    if (e.type == 'a' || e.type == 'A') Record(n.NameOf(*(last = &e)), e);
  for (const ListedEntry& e : n.entries)
    if (IsFolderType(e.type)) Record(n.NameOf(*(last = &e)), e);
  if (last) AppendRecordName(current_item_.assign(path_), n.NameOf(*last));
  ahead.Written(n);

  for (auto& child : n.children) {
    if (Halted()) return;
    WalkListed(ahead, *child);
    // A subtree walked whole has no folder left in any lister's hands; a halted one stays for the
    // listers' end.
    if (!Halted()) child.reset();
  }
}

}  // namespace quelstor
