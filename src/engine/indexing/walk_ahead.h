// Listing folders ahead of the walk, on other threads, while the calling thread writes the records in
// the walk's own order.
//
// The walk's order is fixed by the listings: a folder, then each of its subfolders' subtrees in
// listing order (depth-first, pre-order). Every folder known but not yet listed waits in one set
// ordered by its position in that order (the path of subfolder ordinals from the included folder), so
// a lister always takes the earliest one: the folder the writer will need soonest. The writer asks
// for each folder in turn (Await): a folder nobody took yet it lists itself; while a lister is busy on
// it, the writer lists the next free folder ahead instead of idling. Listing is the costly part (a
// statx per entry), so both cores list and the writer only waits on the rare folder still in hand.
//
// Bounds. Folders listed ahead and not yet written are limited in number and in bytes; a lister
// waits for room. Each folder keeps its descriptor only while some of its subfolders are still to be
// opened below it (O_NOFOLLOW, identity-checked, as the one-thread walk does), so the descriptors
// held are those of the writer's own path (one per level, as before) plus at most the folders ahead.
//
// Threads. Nothing here calls the writer, the pump or the stop test: only the calling thread does.
// Destroying the object stops the listers (a lister in a large folder gives up within 256 entries),
// joins them, and closes every descriptor still open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "indexing/folder_lister.h"

namespace quelstor {

struct WalkOptions {
  // Threads that list ahead of the writer, which lists too. 0: the one-thread walk (no folder is
  // listed before its turn). Negative: one less than the cores the process may use.
  int listers = -1;
  // The listers start only once the walk reached this many folders: a small tree is done before
  // threads would pay for themselves.
  size_t start_after_folders = 32;
  // Listed ahead and not yet written: at most this many folders, and listing stops once their
  // entries and names pass this many bytes.
  size_t ahead_folders = 128;
  size_t ahead_bytes = size_t{2} << 20;
};

// One folder of the walk. The writer owns the tree; listers fill a node between taking and publishing it.
struct FolderNode {
  FolderNode() = default;
  FolderNode(const FolderNode&) = delete;
  FolderNode& operator=(const FolderNode&) = delete;
  ~FolderNode();

  std::string_view NameOf(const ListedEntry& e) const {
    return {names.data() + e.name_offset, e.name_length};
  }

  FolderNode* parent = nullptr;
  std::string name;  // below the parent; empty for the included folder
  FolderIdentity expected{};
  bool check_identity = false;
  std::string key;   // position in the walk's order: the parent's key and this folder's ordinal (4 bytes)
  std::string path;  // ending with "/"; set when the listing starts
  enum class State : uint8_t { kPending, kListing, kReady } state = State::kPending;

  // Set once Ready:
  bool listed = false;              // false: could not be opened or listed
  bool out_of_descriptors = false;  // not opened for want of a descriptor
  bool ahead = false;               // counted among the folders listed ahead
  size_t bytes = 0;
  std::vector<ListedEntry> entries;
  std::string names;                                  // each name followed by NUL
  std::vector<std::unique_ptr<FolderNode>> children;  // one per "f" entry, in listing order
  int fd = -1;          // open while some children are still to be opened below it
  size_t unopened = 0;  // those children
};

class WalkAhead {
 public:
  // `included` is the included folder's path ending with "/"; it becomes root().
  WalkAhead(const std::unordered_set<std::string>& excluded, int64_t now, const WalkOptions& options,
            int listers, std::string included);
  ~WalkAhead();
  WalkAhead(const WalkAhead&) = delete;
  WalkAhead& operator=(const WalkAhead&) = delete;

  FolderNode& root() { return *root_; }
  void StartListers();  // once; later calls do nothing
  // Returns once `n` is Ready. `n` must be the next folder of the walk's order.
  void Await(FolderNode& n);
  // `n`'s records are written: its entries are dropped and it leaves the folders ahead.
  void Written(FolderNode& n);

 private:
  struct KeyLess {
    bool operator()(const FolderNode* a, const FolderNode* b) const { return a->key < b->key; }
  };
  void Fill(FolderNode& n, FolderLister& lister);  // without the lock
  void Publish(FolderNode& n);                     // with the lock
  FolderNode* TakeAhead();                         // with the lock; null when none or no room
  void ListerLoop();

  const std::unordered_set<std::string>& excluded_;
  const int64_t now_;
  const WalkOptions options_;
  const int listers_;
  FolderLister own_;  // the calling thread's
  std::unique_ptr<FolderNode> root_;

  std::mutex mu_;
  std::condition_variable work_cv_;   // listers: a folder to take, or room ahead
  std::condition_variable ready_cv_;  // the writer: a folder it waits for is Ready
  std::set<FolderNode*, KeyLess> pending_;
  size_t ahead_count_ = 0;  // taken ahead (being listed or Ready) and not yet written
  size_t ahead_bytes_ = 0;
  std::atomic<bool> quit_{false};
  std::vector<std::thread> threads_;
};

}  // namespace quelstor
