// Builds a database's name index (name_index_format.h) from the records as the index writer writes
// them, in record order: the writer tells where each line starts and hands over the name as written.
// Memory grows with the index being built (about its size), not with the number of names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "indexing/name_index_format.h"

namespace quelstor {

class NameIndexBuilder {
 public:
  NameIndexBuilder();
  ~NameIndexBuilder();
  NameIndexBuilder(const NameIndexBuilder&) = delete;
  NameIndexBuilder& operator=(const NameIndexBuilder&) = delete;

  // An item line starting at byte `line_offset` of the item file; `name` is the name as written.
  void Item(uint64_t line_offset, std::string_view name);
  // A folder line starting at byte `line_offset` of the folder file.
  void Folder(uint64_t line_offset);

  // Writes the whole file to `fd` (`path` names it in errors), naming the finished pair's files.
  Status Write(int fd, const std::string& path, const PairFileStamp& items,
               const PairFileStamp& folders) const;

 private:
  struct List {
    uint32_t key = 0;
    uint32_t count = 0;
    std::vector<uint8_t> bytes;
  };
  void Add(uint32_t key);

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
  std::vector<Slot> table_;
  uint32_t shift_ = 0;
  std::vector<List> lists_;
  std::vector<uint64_t> block_offsets_, block_lines_;
  std::vector<uint64_t> folder_samples_;
  uint64_t lines_ = 0, folders_ = 0;
  uint32_t block_ = 0;
};

}  // namespace quelstor
