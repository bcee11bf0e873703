// IndexMachine: walks the included folders of one database and writes an item record for every file
// and folder and a folder record for every folder in which something is recorded.
//
// The records come out in the order of a two-pass walk: for each folder, its non-folder entries in
// listing order, then its subfolders in listing order, then the contents of each subfolder in turn.
// Each folder is listed once and its entries are kept until both passes are written. With more than
// one core, other threads list and stat folders ahead in that order (walk_ahead.h) while the calling
// thread writes every record, runs the pump and tests the stop, exactly as the one-thread walk does.
// When listings wait on the device (a cold cache) more threads list, up to WalkOptions::max_listers,
// to keep that many reads in flight.
//
// Every subfolder is opened relative to its parent's descriptor, by name, with O_NOFOLLOW and
// O_DIRECTORY, and must still be the folder the listing classified (same device and inode): a folder
// swapped for a link between its listing and the descent is not followed, and paths of any length
// are walked (the kernel never sees the full path). The one-thread walk (one core) holds a bounded
// number of descriptors at any depth: it keeps those of the first kHeldLevels levels of its path
// open; a deeper folder gives its descriptor up while a subfolder's subtree is walked and gets it
// back from that subfolder through ".." (checked to be the same folder; when it is not, the folder is
// opened again by name from the nearest folder still held, each step identity-checked). The walk
// with listers ahead holds what walk_ahead.h says.
//
// A folder that cannot be opened or listed keeps its "f" record in its parent and is counted; the
// first kMaxUnlistedPaths of their paths are kept for the report. An entry whose lstat fails (a
// folder that can be listed but not searched) takes its kind from the listing's d_type. A folder that
// could not be opened for want of a descriptor (EMFILE, ENFILE) is different: the walk ends there and
// error() says so, as the index would silently lack everything below it.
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

#include "core/result.h"
#include "indexing/folder_lister.h"
#include "indexing/index_writer.h"
#include "indexing/walk_ahead.h"

namespace quelstor {

class IndexMachine {
 public:
  // `pump` runs once per folder before it is listed; `stop` is tested right after. Either may be empty.
  // Both run on the calling thread only, as do the writer's calls; `options` choose the one-thread walk
  // or how far other threads may list ahead (walk_ahead.h). The records are the same bytes either way.
  IndexMachine(IndexFileWriter& out, const std::vector<std::string>& excluded, std::function<void()> pump,
               std::function<bool()> stop, WalkOptions options = {});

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
  // Set when the walk ended for want of a descriptor; the records written are then incomplete.
  const Status& error() const { return error_; }
  // The most threads that listed ahead in one included folder (0: the one-thread walk).
  size_t lister_threads() const { return lister_threads_; }

  // Levels of the one-thread walk (the included folder is level 0) that keep their descriptor while
  // their subfolders are walked; with the descriptor being opened, the one being given back through
  // "..", and the current folder's, the walk never holds more than this plus three.
  static constexpr size_t kHeldLevels = 16;

 private:
  bool Halted() const { return stopped_ || error_ || out_.failed(); }
  // The pump and the stop test before a folder; false when the walk must end.
  bool Proceed();
  // The one-thread walk of the folder in path_ (ending with "/"): `name` opened below the innermost
  // level of levels_, and it must be the folder `expected`; with no name, path_ itself (an included
  // folder, levels_ empty).
  void Walk(const char* name, const FolderIdentity* expected);
  // Opens the folder of `level` again by name from the nearest level still held; -1 when a step is
  // not the folder walked so far.
  int Reopen(size_t level);
  void NoDescriptor(int err);
  // The same walk over folders that may have been listed ahead by other threads.
  void WalkListed(WalkAhead& ahead, FolderNode& n);
  void Unlistable();
  void EnsureFolderRecord();
  void Record(std::string_view name, const ListedEntry& e);

  IndexFileWriter& out_;
  std::unordered_set<std::string> excluded_;
  std::function<void()> pump_;
  std::function<bool()> stop_;
  WalkOptions options_;
  int listers_;  // threads listing ahead; 0 for the one-thread walk
  int64_t now_;  // the moment written for a time that cannot be converted

  int32_t folder_counter_ = 0;
  std::string last_folder_;
  int64_t item_counter_ = 0;
  std::string current_item_;
  bool stopped_ = false;
  Status error_;
  int64_t unlistable_count_ = 0;
  std::vector<std::string> unlistable_;
  size_t folders_walked_ = 0;
  size_t lister_threads_ = 0;

  // Shared by every level of the one-thread walk, so its hot loop allocates only while buffers grow.
  std::string path_;                        // the folder being walked, ending with "/"
  std::string subfolders_;                  // stack of "name\0" lists, one region per level
  std::vector<uint64_t> subfolder_inodes_;  // beside it, one per name
  // The folders of the one-thread walk's path that have subfolders being walked, outermost first.
  struct Level {
    size_t path_end;    // path_'s length up to this folder's "/"
    FolderIdentity id;  // the folder itself
    int fd;             // -1 while given up for a descent
    bool wants_back;    // the subfolder being walked must hand fd back through ".."
    bool owes_parent;   // this folder took its parent's descriptor and hands it back at its end
  };
  std::vector<Level> levels_;
  FolderLister lister_;
};

}  // namespace quelstor
