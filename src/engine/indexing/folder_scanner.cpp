#include "indexing/folder_scanner.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "core/app_folders.h"
#include "core/unix_time.h"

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
  } else {
    Walk(-1, nullptr, nullptr);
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
  ++item_counter_;
}

void IndexMachine::Unlistable() {
  ++unlistable_count_;
  if (unlistable_.size() < kMaxUnlistedPaths) unlistable_.push_back(path_);
}

void IndexMachine::Walk(int parent_fd, const char* name, const FolderIdentity* expected) {
  if (!Proceed()) return;

  struct statx self;
  const int fd = lister_.Open(parent_fd, name, expected, path_, self);
  if (fd < 0 || !lister_.List(fd, self, path_)) {
    if (fd >= 0) ::close(fd);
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

  const size_t path_length = path_.size();
  size_t k = level_inodes;
  for (size_t pos = level; pos < subfolders_.size() && !Halted(); ++k) {
    size_t end = subfolders_.find('\0', pos);
    path_.append(subfolders_, pos, end - pos).push_back(kPathDelim);
    const FolderIdentity id{self.stx_dev_major, self.stx_dev_minor, subfolder_inodes_[k]};
    // An entry listed without its inode (no search permission here) is opened without the check;
    // O_NOFOLLOW and O_DIRECTORY still hold, and such a folder cannot be opened anyway.
    Walk(fd, subfolders_.c_str() + pos, id.inode ? &id : nullptr);
    path_.resize(path_length);
    pos = end + 1;
  }
  subfolders_.resize(level);
  subfolder_inodes_.resize(level_inodes);
  ::close(fd);
}

// The records, pump and stop test of Walk, in the same order; only the listing may come from ahead.
void IndexMachine::WalkListed(WalkAhead& ahead, FolderNode& n) {
  if (!Proceed()) return;
  if (++folders_walked_ >= options_.start_after_folders) ahead.StartListers();

  ahead.Await(n);
  path_ = n.path;
  if (!n.listed || n.entries.empty()) {
    ahead.Written(n);
    if (!n.listed) Unlistable();
    return;
  }

  EnsureFolderRecord();
  const ListedEntry* last = nullptr;
  for (const ListedEntry& e : n.entries)
    if (e.type == 'a' || e.type == 'A') Record(n.NameOf(*(last = &e)), e);
  for (const ListedEntry& e : n.entries)
    if (e.type == 'f' || e.type == 'F') Record(n.NameOf(*(last = &e)), e);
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
