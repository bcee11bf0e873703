// qel search's receiver of hits: keeps each hit only as the bytes that will be printed, filed under
// its Extension key, and prints them in the order the results grid shows after a search. A path is
// kept as its name behind the folder it shares with the hit before it in the same key, so a hit
// costs little more than its name.
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/page_buffer.h"
#include "search/search_run.h"

namespace quelstor::cli {

class PrintedHits : public FoundSink {
 public:
  // `tsv`: the ten fields of each hit; otherwise Folder + Name. Each hit ends with NUL (`print0`) or LF.
  PrintedHits(bool tsv, bool print0, const UiText& texts);

  bool Found(TFoundFile&& hit) override;
  bool FoundFields(const FoundHit& hit) override;

  // Writes the hits sorted stably by Extension key (text compare A).
  void Print(std::ostream& out) const;

 private:
  // The hits of one key, in the order found, as entries in blocks that never move. An entry is a
  // tag byte and varint-coded lengths: kFolder (the folder of the names that follow: how many bytes
  // it shares with the folder before it, then the rest), kName (a name, printed behind that folder)
  // or kLine (a whole printed line). Fresh memory is the dearest part of a search with many hits
  // (on a virtual machine each new page may cost a fault in the host), and neighbouring hits sit in
  // neighbouring folders, so the shared-prefix coding keeps a path hit at about a third of its bytes.
  struct Bucket {
    std::vector<PageBuffer> blocks;
    std::vector<size_t> used;
    size_t next_block = 4096;
    std::string last_folder;  // the folder of the last kFolder entry, whole
    void Add(char tag, std::string_view bytes);
    void AddFolder(std::string_view folder);

   private:
    char* Room(size_t n);  // at least n free bytes at the end of the last block
  };

  Bucket& BucketOf(std::string_view key);
  class Output;
  void PrintBucket(Output& output, const Bucket& b) const;

  bool tsv_;
  char end_;
  std::string folder_key_;
  // Keys that compare equal are the same text once ASCII letters are folded, so one bucket per
  // folded key, filled in the order found, gives exactly a stable sort by key.
  std::unordered_map<std::string, size_t> bucket_of_;  // folded key -> index
  std::deque<Bucket> buckets_;
  std::deque<std::string> key_texts_;  // a key text per bucket, for ordering the buckets
  std::string_view last_key_;          // hits of one folder often share their key
  Bucket* last_bucket_ = nullptr;
};

}  // namespace quelstor::cli
