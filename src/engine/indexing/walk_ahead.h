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
// Waiting on the device. With a cold cache (a disk just plugged in) a listing spends most of its time
// asleep on reads of folder blocks and inode tables, one at a time; the device could serve many at
// once. So the listers grow: each time a few listings had to read from the device (block reads sent
// by the listing thread), one more lister starts, up to max_listers. They still take folders in the
// walk's order, so the reads in flight are those the writer needs next. A warm walk reads nothing
// from the device and keeps the first listers only. A file system without a block device below it
// (a network share) shows no such reads either, and is listed by the first listers alone.
//
// Bounds. Folders listed ahead and not yet written are limited in number and in bytes; a lister
// waits for room. A folder keeps its descriptor while some of its subfolders are still to be opened
// below it (O_NOFOLLOW, identity-checked, as the one-thread walk does), but only while it is listed
// ahead or is one of the first kHeldLevels levels of the writer's path. A deeper folder on the
// writer's path gives its descriptor up once written; a lister that later opens one of its
// subfolders gets it back through ".." from the folder it reopened last (the deepest first, as the
// walk's order brings them) or else by name from the nearest folder still held, each checked to be
// the folder listed. So at any depth the descriptors held are at most kHeldLevels, ahead_folders and
// three per lister.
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
  // Listers in all while listings read from the device (never fewer than `listers`), and how many
  // such listings start one more.
  int max_listers = 16;
  int waits_per_lister = 8;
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
  std::string key;     // position in the walk's order: the parent's key and this folder's ordinal (4 bytes)
  std::string path;    // ending with "/"; set when the listing starts
  uint32_t depth = 0;  // 0 for the included folder
  enum class State : uint8_t { kPending, kListing, kReady } state = State::kPending;

  // Set once Ready:
  bool listed = false;              // false: could not be opened or listed
  bool out_of_descriptors = false;  // not opened for want of a descriptor
  bool ahead = false;               // counted among the folders listed ahead
  size_t bytes = 0;
  std::vector<ListedEntry> entries;
  std::string names;                                  // each name followed by NUL
  std::vector<std::unique_ptr<FolderNode>> children;  // one per "f" entry, in listing order
  FolderIdentity id{};                                // the folder as opened, for opening it again
  int fd = -1;          // open while some children are still to be opened below it (see Bounds)
  size_t unopened = 0;  // those children
  int fd_users = 0;     // listers opening a child through fd right now
  bool written = false;
};

class WalkAhead {
 public:
  // `included` is the included folder's path ending with "/"; it becomes root().
  WalkAhead(const std::unordered_set<std::string>& excluded, int64_t now, const WalkOptions& options,
            int listers, std::string included);
  ~WalkAhead();
  WalkAhead(const WalkAhead&) = delete;
  WalkAhead& operator=(const WalkAhead&) = delete;

  static constexpr uint32_t kHeldLevels = 16;

  FolderNode& root() { return *root_; }
  void StartListers();  // once; later calls do nothing
  // Threads listing ahead now (for tests and benchmarks).
  size_t lister_threads() const { return threads_.size(); }
  // Returns once `n` is Ready. `n` must be the next folder of the walk's order.
  void Await(FolderNode& n);
  // `n`'s records are written: its entries are dropped and it leaves the folders ahead.
  void Written(FolderNode& n);

 private:
  struct KeyLess {
    bool operator()(const FolderNode* a, const FolderNode* b) const { return a->key < b->key; }
  };
  // One thread's lister, with the folder it opened again last (kept for the next climb through "..").
  struct Hand {
    Hand(const std::unordered_set<std::string>& excluded, int64_t now) : lister(excluded, now) {}
    ~Hand();
    FolderLister lister;
    std::string reopened_key;  // key of the folder reopened last
    int reopened_fd = -1;
  };
  void Fill(FolderNode& n, Hand& hand);  // without the lock
  // A descriptor of `p` (a folder with children still to open) that no longer holds its own: from
  // the hand's last reopened folder through "..", else by name from the nearest folder held. Kept as
  // the hand's; -1 when no step leads to the folder listed (errno set when an open failed).
  int Reopen(FolderNode& p, Hand& hand);
  void MaybeClose(FolderNode& n);  // with the lock
  void Publish(FolderNode& n);     // with the lock
  FolderNode* TakeAhead();         // with the lock; null when none or no room
  void ListerLoop();

  const std::unordered_set<std::string>& excluded_;
  const int64_t now_;
  const WalkOptions options_;
  const int listers_;
  const int max_threads_;
  Hand own_;  // the calling thread's
  std::unique_ptr<FolderNode> root_;

  std::mutex mu_;
  std::condition_variable work_cv_;   // listers: a folder to take, or room ahead
  std::condition_variable ready_cv_;  // the writer: a folder it waits for is Ready
  std::set<FolderNode*, KeyLess> pending_;
  size_t ahead_count_ = 0;  // taken ahead (being listed or Ready) and not yet written
  size_t ahead_bytes_ = 0;
  int waits_ = 0;  // listings that read from the device since the last lister started
  std::atomic<bool> quit_{false};
  std::vector<std::thread> threads_;
};

}  // namespace quelstor
