// One folder of the walk: opened safely, listed whole and every entry classified. Both walks of
// IndexMachine (the one-thread walk and the walk with listers ahead) use it, so they see the same
// kinds, sizes and times by construction; they differ only in who lists which folder when.
//
// A lister keeps scratch buffers of its own and is used by one thread at a time; the excluded set it
// reads is shared and never changes during a walk.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quelstor {

// An mtime as local wall-clock Unix seconds. The zone's offset is cached per day (UTC), found at
// both ends of the day: a day whose ends agree has no change of offset in it (changes are months
// apart), and a day with a change converts each moment on its own. Files of a tree span decades, so
// the cache holds a slot for every day of about 44 years.
class LocalTimeCache {
 public:
  LocalTimeCache() : slots_(kSlots) {}
  // False when the moment cannot be converted.
  bool Convert(int64_t instant, int64_t& wall_clock);

 private:
  static constexpr size_t kSlots = 16384;
  static constexpr int32_t kNotUniform = INT32_MIN;
  struct Slot {
    int32_t day = INT32_MIN;  // INT32_MIN: empty
    int32_t offset = 0;       // kNotUniform for a day with a change of offset
  };
  static bool Offset(int64_t instant, int64_t& offset);
  std::vector<Slot> slots_;
};

struct ListedEntry {
  uint32_t name_offset;  // into the lister's (or the listing's) name buffer; names end with NUL
  uint32_t name_length;
  char type;  // 'a', 'A', 'f', 'F'; 0 for entries that leave no record (excluded folders)
  int64_t size;
  int64_t modified;
  uint64_t inode;    // for 'f': the folder a descent must find under this name (0: unknown)
  int64_t mtime_ns;  // modification time as the file system keeps it (0: unknown)
};

// The folder a descent expects to open: the listing's device and inode of it.
struct FolderIdentity {
  uint32_t dev_major, dev_minor;
  uint64_t inode;
};

// True when `errno` says that no descriptor was left for an open.
bool OutOfDescriptors(int err);

// Opens `name` below `dir_fd` as a folder without following a link ("..": the folder above), and
// only when it is the folder `id`; -1 otherwise, with errno set when the open itself failed (0 for
// another folder in its place).
int OpenFolderAt(int dir_fd, const char* name, const FolderIdentity& id);

class FolderLister {
 public:
  FolderLister(const std::unordered_set<std::string>& excluded, int64_t now);

  // Opens `name` below `parent_fd` with O_NOFOLLOW, and it must be the folder `expected` when given;
  // with parent_fd < 0 opens `path` itself (an included folder, links followed). Returns the
  // descriptor (the caller closes it) and the folder's own statx, or -1 when it cannot be opened or
  // is not the expected folder.
  int Open(int parent_fd, const char* name, const FolderIdentity* expected, const std::string& path,
           struct statx& self);
  // The last Open found no descriptor to spare (EMFILE, ENFILE): the folder is there, the process
  // just could not look, so the walk must not pass it off as unlistable.
  bool out_of_descriptors() const { return out_of_descriptors_; }

  // Reads the whole listing of `fd` (the folder at `path`, ending with "/") and classifies every entry
  // but "." and "..", into entries() with names in names(). False when it cannot be listed, or when
  // `quit` turned true meanwhile (the listing is then incomplete and must not be used).
  bool List(int fd, const struct statx& self, const std::string& path,
            const std::atomic<bool>* quit = nullptr);

  const std::vector<ListedEntry>& entries() const { return entries_; }
  const char* names() const { return dents_.data(); }
  std::string_view NameOf(const ListedEntry& e) const {
    return {dents_.data() + e.name_offset, e.name_length};
  }

 private:
  bool Classify(int dir_fd, const struct statx& dir, const std::string& path, ListedEntry& e,
                unsigned char d_type);
  bool IsExcluded(const std::string& path, std::string_view name);

  const std::unordered_set<std::string>& excluded_;
  int64_t now_;              // the moment written for a time that cannot be converted
  std::vector<char> dents_;  // raw directory entries
  std::vector<ListedEntry> entries_;
  std::string probe_;  // path + name + "/" for the exclusion test
  bool out_of_descriptors_ = false;
  LocalTimeCache times_;
};

}  // namespace quelstor
