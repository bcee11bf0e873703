// Builds a database's name index (name_index_format.h) from the item file as the index writer writes
// it: each run of whole lines the writer flushes is handed over, with where each line and its name
// lie, and read on a thread of its own, so the walk does not wait for the trigrams. The names are the
// bytes as written (a CR or LF already turned into "?"), which are the names a search matches. The
// folder lines are handed over too, and each block is listed under the trigrams of the folder paths
// of its items. Memory grows with the index being built (about its size) plus a few chunks in flight
// and the folders whose items have not come yet.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.h"
#include "format/name_index_format.h"

namespace quelstor {

class NameIndexBuilder {
 public:
  NameIndexBuilder();
  ~NameIndexBuilder();  // waits for the thread
  NameIndexBuilder(const NameIndexBuilder&) = delete;
  NameIndexBuilder& operator=(const NameIndexBuilder&) = delete;

  // One item line of a chunk: where it starts and where its name lies, as offsets into the chunk.
  struct Entry {
    uint32_t line_at, name_at, name_size;
  };
  // Whole lines of the item file starting at its byte `offset`, and an entry for each item line in
  // file order (the header line has none).
  struct Chunk {
    uint64_t offset = 0;
    std::string bytes;
    std::vector<Entry> entries;
  };

  // Hands over the lines the writer just formatted. Waits while a few chunks are still unread, so
  // memory stays bounded. Returns an emptied chunk already read (or an empty one), for the caller's
  // next lines: the buffers go round instead of being allocated and faulted in anew.
  Chunk Items(Chunk chunk);
  // Whole lines of an item file, for a caller that holds only its bytes: the header line first (at
  // offset 0), each name taken from its line as a search takes it (SplitItemHead). Returns the
  // emptied buffer of a chunk already read, as Items does.
  std::string Lines(uint64_t offset, std::string bytes);
  // The folder line `line` (as written, with or without its line end) starting at byte `line_offset`
  // of the folder file; the k-th call is folder k. Folders may come before or after their items.
  void Folder(uint64_t line_offset, std::string_view line);

  // Waits until every line handed over is read, then writes the whole file to `fd` (`path` names it
  // in errors), naming the finished pair's files.
  Status Write(int fd, const std::string& path, const PairFileStamp& items, const PairFileStamp& folders);

 private:
  enum class Kind { kItems, kLines, kFolders };
  void Run();  // the thread: reads chunks until told to stop
  Chunk Hand(Chunk chunk, Kind kind);
  void HandFolders();  // the folder lines gathered so far
  void Read(const Chunk& chunk);
  void ReadLines(uint64_t offset, std::string_view lines);
  void ReadFolders(std::string_view lines);
  void Item(uint64_t line_offset, std::string_view folder_field, std::string_view name);
  void PathPair(std::string_view folder_field);
  void Stop();

  std::mutex mutex_;
  std::condition_variable changed_;
  struct Queued {
    Chunk chunk;
    Kind kind;  // kLines: handed over by Lines, no entries, the lines are split here
  };
  std::deque<Queued> queue_;
  std::vector<Chunk> spare_;  // chunks read, emptied
  bool done_ = false;

  struct List {
    uint32_t key = 0;
    uint32_t count = 0;
    std::vector<uint8_t> bytes;
  };
  void Add(uint32_t key) { AddAt(key, block_); }
  void AddAt(uint32_t key, uint32_t block);

  // Open addressing from key to list, kept at most half full and small enough for the caches (tens
  // of thousands of trigrams in real names). The last block sits in the slot so that a trigram met
  // again in the same block costs one look.
  struct Slot {
    uint32_t key = 0;
    uint32_t last = 0;   // the last block listed + 1; 0 while the slot is free
    uint32_t index = 0;  // into lists_
  };
  Slot& Find(uint32_t key);
  void Grow();
  // In front of the table, small enough for the first-level cache: the trigrams met lately, each with
  // its block + 1, so that one met again in the same block (the words of a folder's names repeat)
  // costs no look into the table.
  static constexpr size_t kRecent = 4096;
  std::vector<uint64_t> recent_ = std::vector<uint64_t>(kRecent);
  std::vector<Slot> table_;
  uint32_t shift_ = 0;
  std::vector<List> lists_;
  std::vector<uint64_t> block_offsets_, block_lines_;
  std::vector<uint64_t> folder_samples_;
  uint64_t lines_ = 0, folders_ = 0;
  uint32_t block_ = 0;
  std::string folder_lines_;  // the caller's side: folder lines not handed over yet

  // The thread's side of the folder paths. Items name rising folder numbers; each (folder, block)
  // met lists the block under the folder's path trigrams, at once when the folder line has come,
  // else when it comes. Folders behind the items are dropped.
  struct KnownFolder {
    int64_t number;
    std::vector<uint32_t> keys;  // its path's trigram keys with kPathKeyBit, in the path's order
  };
  std::deque<KnownFolder> known_;
  struct Pair {
    int64_t folder;
    uint32_t block;
  };
  std::deque<Pair> pending_;  // (folder, block) met before the folder's line came
  int64_t folders_read_ = 0;  // folder lines the thread has read
  int64_t item_folder_ = -1;  // the folder of the last item line
  uint32_t pair_block_ = UINT32_MAX;
  // False when items went back to an earlier folder: the path lists would not be whole, so none is
  // written and the file says path words narrow nothing.
  bool paths_ok_ = true;
  std::thread thread_;  // last: it starts once everything it uses is made
};

}  // namespace quelstor
