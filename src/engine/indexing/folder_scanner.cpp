#include "indexing/folder_scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/app_folders.h"
#include "core/unix_time.h"

namespace quelstor {

namespace {

constexpr int64_t kQuarter = 900;
constexpr size_t kDentsChunk = 64 * 1024;
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool SameDevice(const struct statx& a, const struct statx& b) {
  return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
}

bool IsMountRoot(const struct statx& s) {
  return (s.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (s.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

}  // namespace

bool LocalTimeCache::Offset(int64_t instant, int64_t& offset) {
  std::time_t t = static_cast<std::time_t>(instant);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return false;
  offset = tm.tm_gmtoff;
  return true;
}

bool LocalTimeCache::Convert(int64_t instant, int64_t& wall_clock) {
  int64_t quarter = FloorDiv(instant, kQuarter);
  Slot& s = slots_[static_cast<uint64_t>(quarter) & 255];
  if (s.quarter != quarter) {
    int64_t first = 0, last = 0;
    s.quarter = quarter;
    s.uniform =
        Offset(quarter * kQuarter, first) && Offset(quarter * kQuarter + kQuarter - 1, last) && first == last;
    s.offset = first;
  }
  if (s.uniform) {
    wall_clock = instant + s.offset;
    return true;
  }
  int64_t offset;
  if (!Offset(instant, offset)) return false;
  wall_clock = instant + offset;
  return true;
}

IndexMachine::IndexMachine(IndexFileWriter& out, const std::vector<std::string>& excluded,
                           std::function<void()> pump, std::function<bool()> stop)
    : out_(out), pump_(std::move(pump)), stop_(std::move(stop)), now_(NowUnixSeconds()) {
  for (const auto& e : excluded) excluded_.insert(WithTrailingDelim(e));
  dents_.resize(4 * kDentsChunk);
}

void IndexMachine::IndexIncludedFolder(std::string_view folder) {
  if (Halted()) return;
  path_ = WithTrailingDelim(std::string(folder));
  out_.FolderRecord(folder_counter_, path_);
  last_folder_ = path_;
  Walk(-1, nullptr, nullptr);
  ++folder_counter_;
}

void IndexMachine::EnsureFolderRecord() {
  if (path_ == last_folder_) return;
  ++folder_counter_;
  last_folder_ = path_;
  out_.FolderRecord(folder_counter_, path_);
}

void IndexMachine::Record(const Entry& e) {
  out_.ItemRecord(folder_counter_, NameOf(e), e.type, e.size, e.modified);
  ++item_counter_;
}

void IndexMachine::Unlistable() {
  ++unlistable_count_;
  if (unlistable_.size() < kMaxUnlistedPaths) unlistable_.push_back(path_);
}

bool IndexMachine::IsExcluded(std::string_view name) {
  if (excluded_.empty()) return false;
  probe_.assign(path_).append(name).push_back(kPathDelim);
  return excluded_.count(probe_) != 0;
}

// Fills the kind, size and time of one entry. False for an entry that vanished since the listing.
bool IndexMachine::Classify(int dir_fd, const struct statx& dir, Entry& e, unsigned char d_type) {
  const char* name = dents_.data() + e.name_offset;
  struct statx s;
  if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask | STATX_INO, &s) != 0) {
    if (errno == ENOENT) return false;
    // Listed but not examinable (a folder without search permission): the listing's own kind, no
    // size, and the time of indexing for the unknown one. Such a folder cannot be entered either; the
    // descent finds that out and reports it.
    e.size = 0;
    e.modified = now_;
    e.inode = 0;
    if (d_type == DT_DIR)
      e.type = IsExcluded(NameOf(e)) ? 0 : 'f';
    else if (d_type == DT_LNK)
      e.type = 'A';
    return true;
  }
  if (!times_.Convert(s.stx_mtime.tv_sec, e.modified)) e.modified = now_;
  e.size = static_cast<int64_t>(s.stx_size);
  e.inode = s.stx_ino;
  if (S_ISLNK(s.stx_mode)) {
    struct stat target;
    bool to_folder = fstatat(dir_fd, name, &target, AT_NO_AUTOMOUNT) == 0 && S_ISDIR(target.st_mode);
    e.type = to_folder ? 'F' : 'A';
    if (to_folder) e.size = 0;
  } else if (S_ISDIR(s.stx_mode)) {
    e.size = 0;
    if (!SameDevice(s, dir) || IsMountRoot(s))
      e.type = 'F';
    else
      e.type = IsExcluded(NameOf(e)) ? 0 : 'f';
  }
  return true;
}

// Reads the whole listing of `fd` into dents_ and classifies every entry but "." and "..".
bool IndexMachine::List(int fd, const struct statx& self) {
  entries_.clear();
  size_t used = 0;
  for (;;) {
    if (dents_.size() - used < kDentsChunk) dents_.resize(dents_.size() * 2);
    ssize_t n = getdents64(fd, dents_.data() + used, dents_.size() - used);
    if (n < 0 && used == 0) return false;  // opened but not listable
    if (n <= 0) break;                     // end of the listing, or a folder removed while being read
    used += static_cast<size_t>(n);
  }
  for (size_t pos = 0; pos < used;) {
    auto* d = reinterpret_cast<struct dirent64*>(dents_.data() + pos);
    pos += d->d_reclen;
    const char* name = d->d_name;
    if (name[0] == 0 || (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))) continue;
    Entry e{
        static_cast<uint32_t>(name - dents_.data()), static_cast<uint32_t>(std::strlen(name)), 'a', 0, 0, 0};
    if (Classify(fd, self, e, d->d_type)) entries_.push_back(e);
  }
  return true;
}

void IndexMachine::Walk(int parent_fd, const char* name, const Identity* expected) {
  if (pump_) pump_();
  if (!stopped_ && stop_ && stop_()) stopped_ = true;
  if (Halted()) return;

  const int fd = parent_fd < 0 ? ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct statx self;
  bool listed = fd >= 0 && statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &self) == 0;
  // Not the folder that was listed (swapped meanwhile for another folder, a mount or a link's
  // target): it is not walked.
  if (listed && expected &&
      (self.stx_ino != expected->inode || self.stx_dev_major != expected->dev_major ||
       self.stx_dev_minor != expected->dev_minor))
    listed = false;
  if (listed) listed = List(fd, self);
  if (!listed) {
    if (fd >= 0) ::close(fd);
    Unlistable();
    return;
  }
  if (entries_.empty()) {
    ::close(fd);
    return;
  }

  EnsureFolderRecord();
  const Entry* last = nullptr;
  for (const Entry& e : entries_)
    if (e.type == 'a' || e.type == 'A') Record(*(last = &e));
  const size_t level = subfolders_.size();
  const size_t level_inodes = subfolder_inodes_.size();
  for (const Entry& e : entries_) {
    if (e.type != 'f' && e.type != 'F') continue;
    Record(*(last = &e));
    if (e.type == 'f') {
      subfolders_.append(NameOf(e)).push_back('\0');
      subfolder_inodes_.push_back(e.inode);
    }
  }
  if (last) AppendRecordName(current_item_.assign(path_), NameOf(*last));

  const size_t path_length = path_.size();
  size_t k = level_inodes;
  for (size_t pos = level; pos < subfolders_.size() && !Halted(); ++k) {
    size_t end = subfolders_.find('\0', pos);
    path_.append(subfolders_, pos, end - pos).push_back(kPathDelim);
    const Identity id{self.stx_dev_major, self.stx_dev_minor, subfolder_inodes_[k]};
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

}  // namespace quelstor
