// Builds a database's name index (name_index_format.h) from the records as the index writer writes
// them, in record order: the writer tells where each line starts and hands over the name as written.
// Memory grows with the index being built (about its size), not with the number of names.
#pragma once

#include <cstdint>
#include <memory>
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
    uint32_t last = 0;  // the last block listed + 1; 0 while empty
    uint32_t count = 0;
    std::vector<uint8_t> bytes;
  };
  void Add(uint32_t key);

  struct FreeTable {
    void operator()(uint32_t* p) const;
  };
  std::unique_ptr<uint32_t, FreeTable> table_;  // key -> index in lists_ + 1; zero pages until used
  std::vector<List> lists_;
  std::vector<uint64_t> block_offsets_, block_lines_;
  std::vector<uint64_t> folder_samples_;
  uint64_t lines_ = 0, folders_ = 0;
  uint32_t block_ = 0;
};

}  // namespace quelstor
