/*
 * Turns one folder into a list of classified entries. Open yields a checked descriptor and the
 * folder's own statx; List then reads the raw directory records into one buffer and passes each
 * name to Classify, which compares it with that statx to spot other mounts. Entries refer to names
 * by offset into the shared buffer, so they hold only until the same lister's next List.
 * Modification times go through a per-day cache of zone offsets.
 */
#include "indexing/folder_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/app_folders.h"

namespace quelstor {

namespace {

constexpr int64_t kDay = 86400;
constexpr size_t kDentsChunk = 64 * 1024;
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

// Rounds toward minus infinity, where plain division rounds toward zero: for -1 and 86400 the
// quotient is 0, the signs differ, and the result is -1, so moments before 1970 land in the right
// day.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool SameDevice(const struct statx& a, const struct statx& b) {
  return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
}

// The mask tells whether the kernel reports this attribute at all; where it does not, only the
// device comparison can reveal a mount.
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
  const int64_t day = FloorDiv(instant, kDay);
  // INT32_MIN itself is left out because it marks an empty slot.
  if (day > INT32_MIN && day <= INT32_MAX) {
    // The unsigned cast keeps the index in range for days before 1970: day -1 maps to slot 16383.
    // Days 16384 apart share a slot and replace each other.
    Slot& s = slots_[static_cast<uint64_t>(day) % kSlots];
    if (s.day != day) {
      int64_t first = 0, last = 0;
      const bool uniform = Offset(day * kDay, first) && Offset(day * kDay + kDay - 1, last) &&
                           first == last && first > kNotUniform && first <= INT32_MAX;
      s.day = static_cast<int32_t>(day);
      s.offset = uniform ? static_cast<int32_t>(first) : kNotUniform;
    }
    if (s.offset != kNotUniform) {
      wall_clock = instant + s.offset;
      return true;
    }
  }
  // Reached for days with a change of offset, days that failed at either end and days outside the
  // cached range.
  int64_t offset;
  if (!Offset(instant, offset)) return false;
  wall_clock = instant + offset;
  return true;
}

FolderLister::FolderLister(const std::unordered_set<std::string>& excluded, int64_t now)
    : excluded_(excluded), now_(now) {
  dents_.resize(4 * kDentsChunk);
}

bool FolderLister::IsExcluded(const std::string& path, std::string_view name) {
  if (excluded_.empty()) return false;
  probe_.assign(path).append(name).push_back(kPathDelim);
  return excluded_.count(probe_) != 0;
}

bool OutOfDescriptors(int err) {
  return err == EMFILE || err == ENFILE;
}

int OpenFolderAt(int dir_fd, const char* name, const FolderIdentity& id) {
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct statx s;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_INO, &s) == 0 && s.stx_ino == id.inode &&
      s.stx_dev_major == id.dev_major && s.stx_dev_minor == id.dev_minor)
    return fd;
  ::close(fd);
  // Callers read errno to detect a lack of descriptors, so a value left by statx or close must not
  // reach them.
  errno = 0;
  return -1;
}

int FolderLister::Open(int parent_fd, const char* name, const FolderIdentity* expected,
                       const std::string& path, struct statx& self) {
  const int fd = parent_fd < 0 ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Taken before any later call can overwrite errno, and reset by each Open.
  out_of_descriptors_ = fd < 0 && OutOfDescriptors(errno);
  bool ok = fd >= 0 && statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &self) == 0;
  // Not the folder that was listed (swapped meanwhile for another folder, a mount or a link's
  // target): it is not walked.
  if (ok && expected &&
      (self.stx_ino != expected->inode || self.stx_dev_major != expected->dev_major ||
       self.stx_dev_minor != expected->dev_minor))
    ok = false;
  if (!ok && fd >= 0) ::close(fd);
  return ok ? fd : -1;
}

// Fills the kind, size and time of one entry. False for an entry that vanished since the listing.
bool FolderLister::Classify(int dir_fd, const struct statx& dir, const std::string& path, ListedEntry& e,
                            unsigned char d_type) {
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
    e.mtime_ns = 0;
    // Any other d_type keeps the 'a' that List set beforehand.
    if (d_type == DT_DIR)
      e.type = IsExcluded(path, NameOf(e)) ? 0 : 'f';
    else if (d_type == DT_LNK)
      e.type = 'A';
    return true;
  }
  if (!times_.Convert(s.stx_mtime.tv_sec, e.modified)) e.modified = now_;
  e.size = static_cast<int64_t>(s.stx_size);
  e.inode = s.stx_ino;
  e.mtime_ns = int64_t{s.stx_mtime.tv_sec} * 1000000000 + s.stx_mtime.tv_nsec;
  if (S_ISLNK(s.stx_mode)) {
    struct stat target;
    // This call follows the link, so a dangling one fails here and becomes 'A', keeping the link's
    // own size.
    bool to_folder = fstatat(dir_fd, name, &target, AT_NO_AUTOMOUNT) == 0 && S_ISDIR(target.st_mode);
    e.type = to_folder ? 'F' : 'A';
    if (to_folder) e.size = 0;
  } else if (S_ISDIR(s.stx_mode)) {
    e.size = 0;
    // A bind mount can have the same device number as its parent, hence the second test.
    if (!SameDevice(s, dir) || IsMountRoot(s))
      e.type = 'F';
    else
      e.type = IsExcluded(path, NameOf(e)) ? 0 : 'f';
  }
  return true;
}

bool FolderLister::List(int fd, const struct statx& self, const std::string& path,
                        const std::atomic<bool>* quit) {
  entries_.clear();
  size_t used = 0;
  for (;;) {
    // Growth may move the buffer, so no pointer into it is taken until the whole listing is read.
    if (dents_.size() - used < kDentsChunk) dents_.resize(dents_.size() * 2);
    ssize_t n = getdents64(fd, dents_.data() + used, dents_.size() - used);
    if (n < 0 && used == 0) return false;  // opened but not listable
    if (n <= 0) break;                     // end of the listing, or a folder removed while being read
    used += static_cast<size_t>(n);
  }
  size_t seen = 0;
  for (size_t pos = 0; pos < used;) {
    auto* d = reinterpret_cast<struct dirent64*>(dents_.data() + pos);
    pos += d->d_reclen;
    const char* name = d->d_name;
    if (name[0] == 0 || (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))) continue;
    // The flag is tested at every 256th entry, which keeps its cost small in large folders.
    if (quit && (++seen & 255) == 0 && quit->load(std::memory_order_relaxed)) return false;
    ListedEntry e{};
    e.name_offset = static_cast<uint32_t>(name - dents_.data());
    e.name_length = static_cast<uint32_t>(std::strlen(name));
    e.type = 'a';
    // Only vanished entries are dropped; excluded folders stay in the list with type 0, and
    // callers skip them.
    if (Classify(fd, self, path, e, d->d_type)) entries_.push_back(e);
  }
  return true;
}

}  // namespace quelstor
