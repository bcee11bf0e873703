// IndexMachine: walks the included folders of one database and writes an item record for every file
// and folder and a folder record for every folder in which something is recorded.
//
// The records come out in the order of a two-pass walk: for each folder, its non-folder entries in
// listing order, then its subfolders in listing order, then the contents of each subfolder in turn.
// Each folder is listed once and its entries are kept until both passes are written.
//
// Every subfolder is opened relative to its parent's descriptor, by name, with O_NOFOLLOW and
// O_DIRECTORY, and must still be the folder the listing classified (same device and inode): a folder
// swapped for a link between its listing and the descent is not followed, and paths of any length
// are walked (the kernel never sees the full path). The trade: a folder's descriptor stays open while
// its subfolders are walked, so open descriptors grow by one per level of depth (a folder deeper than
// the descriptor limit allows is reported as unlistable, like any folder that cannot be opened).
//
// A folder that cannot be opened or listed keeps its "f" record in its parent and is counted; the
// first kMaxUnlistedPaths of their paths are kept for the report. An entry whose lstat fails (a
// folder that can be listed but not searched) takes its kind from the listing's d_type.
//
// Kinds: a symbolic link is never followed. A link whose target is a folder is "F", any other link
// "A"; a folder that is the root of another mount (another device, or a bind mount) is "F" and not
// entered; other folders "f", everything else "a". Size and time come from the entry itself (lstat);
// folders have size 0. A folder is excluded when its path plus "/" is exactly (letter case included)
// one of the excluded folders with "/" appended when missing; an excluded folder leaves no record.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "indexing/index_writer.h"

namespace quelstor {

// An mtime as local wall-clock Unix seconds. The zone offset is cached per quarter hour, checked at
// both ends of the quarter, so a tree of files costs few conversions.
class LocalTimeCache {
 public:
  // False when the moment cannot be converted.
  bool Convert(int64_t instant, int64_t& wall_clock);

 private:
  struct Slot {
    int64_t quarter = INT64_MIN;
    int64_t offset = 0;
    bool uniform = false;
  };
  static bool Offset(int64_t instant, int64_t& offset);
  Slot slots_[256];
};

class IndexMachine {
 public:
  // `pump` runs once per folder before it is listed; `stop` is tested right after. Either may be empty.
  IndexMachine(IndexFileWriter& out, const std::vector<std::string>& excluded, std::function<void()> pump,
               std::function<bool()> stop);

  // Writes the folder record of an included folder (as entered, with "/" appended when missing) and
  // walks it. The next included folder of the same database numbers on from the last folder record.
  void IndexIncludedFolder(std::string_view folder);

  // The user's stop was seen; the walk wrote nothing after it.
  bool stopped() const { return stopped_; }
  int64_t items() const { return item_counter_; }
  // Folders that could not be opened or listed (included folders too), and the first of their paths.
  static constexpr size_t kMaxUnlistedPaths = 100;
  int64_t unlistable_count() const { return unlistable_count_; }
  const std::vector<std::string>& unlistable_folders() const { return unlistable_; }
  // Full path of the entry recorded last (as of the last event point).
  const std::string& current_item() const { return current_item_; }

 private:
  struct Entry {
    uint32_t name_offset;  // into dents_
    uint32_t name_length;
    char type;  // 'a', 'A', 'f', 'F'; 0 for entries that leave no record
    int64_t size;
    int64_t modified;
    uint64_t inode;  // for 'f': the folder the descent must find under this name
  };

  bool Halted() const { return stopped_ || out_.failed(); }
  // The folder a descent expects to open: the listing's device and inode of it.
  struct Identity {
    uint32_t dev_major, dev_minor;
    uint64_t inode;
  };
  // Walks the folder in path_ (ending with "/"): `name` opened below `parent_fd`, which must be the
  // folder `expected`; with parent_fd < 0, path_ itself (an included folder, links followed).
  void Walk(int parent_fd, const char* name, const Identity* expected);
  bool List(int fd, const struct statx& self);  // fills entries_ (names in dents_)
  bool Classify(int dir_fd, const struct statx& dir, Entry& e, unsigned char d_type);
  void Unlistable();
  bool IsExcluded(std::string_view name);
  void EnsureFolderRecord();
  void Record(const Entry& e);
  std::string_view NameOf(const Entry& e) const { return {dents_.data() + e.name_offset, e.name_length}; }

  IndexFileWriter& out_;
  std::unordered_set<std::string> excluded_;
  std::function<void()> pump_;
  std::function<bool()> stop_;

  int32_t folder_counter_ = 0;
  std::string last_folder_;
  int64_t item_counter_ = 0;
  std::string current_item_;
  bool stopped_ = false;
  int64_t unlistable_count_ = 0;
  std::vector<std::string> unlistable_;

  // Shared by every level of the walk, so the hot loop allocates only while buffers still grow.
  std::string path_;                        // the folder being walked, ending with "/"
  std::string subfolders_;                  // stack of "name\0" lists, one region per level
  std::vector<uint64_t> subfolder_inodes_;  // beside it, one per name
  std::vector<char> dents_;                 // raw directory entries
  std::vector<Entry> entries_;
  std::string probe_;  // path + name + "/" for the exclusion test
  LocalTimeCache times_;
  int64_t now_;  // the moment written for a time that cannot be converted
};

}  // namespace quelstor
