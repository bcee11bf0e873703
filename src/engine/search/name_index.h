// Reading a database's name index (layout in indexing/name_index_format.h) for one search. The file
// is mapped read-only: it is only ever replaced by rename, never rewritten in place. Its checks are
// verified (the sections at open, a list when it is decoded) and every number read from it is
// checked before use, so a damaged or hostile file costs at most its own length in work and makes
// the index unused (the search then reads the whole item file): it can never make a search miss a
// hit, read outside the files or loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/name_index_format.h"

namespace quelstor {

// The kept offsets of folder-file lines: line k x step starts at offset(k).
struct FolderSamples {
  const unsigned char* data = nullptr;  // count x u64, little-endian
  uint64_t count = 0, step = 0;
  uint64_t offset(uint64_t k) const;
};

class NameIndex {
 public:
  NameIndex() = default;
  ~NameIndex();
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  // Maps the file at `path` (a regular file, never a link) and checks its header and the sections
  // before the postings; true only when they are whole and it was built from exactly the files
  // described by `items` and `folders` (the pair the search has open).
  bool Open(const std::string& path, const PairFileStamp& items, const PairFileStamp& folders);
  // The same over bytes in memory (which must outlive this object), for tests and fuzzing.
  bool Parse(std::string_view bytes, const PairFileStamp& items, const PairFileStamp& folders);

  uint64_t block_count() const { return blocks_; }
  uint64_t item_lines() const { return lines_; }
  // Block `i` (< block_count()): its bytes [begin, end) in the item file and its lines
  // [first_line, end_line). The blocks rise and cover the item file after its header line (checked at
  // open); that they fall on line starts only the item file can tell, and the caller checks as it reads.
  void Block(uint64_t i, uint64_t& begin, uint64_t& end, uint64_t& first_line, uint64_t& end_line) const;

  // The blocks, rising, that may hold a name containing `literal`: its ASCII letters in either case,
  // or with `exact_case` as written (an index without lists of names as written then answers as for
  // either case, which still holds every such block). Empty optional when the index cannot narrow it
  // down: a literal shorter than three bytes, or a damaged list (the caller then reads every block).
  std::optional<std::vector<uint32_t>> BlocksHolding(std::string_view literal, bool exact_case = false) const;
  // The blocks, rising, that may hold an item whose folder path contains `word` (ASCII letters in
  // either case), as BlocksHolding does for names; empty optional also when the file lists no paths.
  std::optional<std::vector<uint32_t>> BlocksOnPath(std::string_view word) const;

  FolderSamples folder_samples() const { return samples_; }

 private:
  struct Entry {
    uint32_t key = 0, count = 0;
    uint64_t offset = 0, end = 0;  // the list's bytes in the postings
    uint64_t check = 0;
  };
  bool Consistent(const PairFileStamp& items, const PairFileStamp& folders) const;
  Entry EntryAt(uint64_t i) const;
  bool Find(uint32_t key, Entry& e) const;
  bool Decode(const Entry& e, std::vector<uint32_t>& out) const;
  std::optional<std::vector<uint32_t>> Blocks(std::string_view literal, uint32_t key_bits) const;
  void Unmap();

  void* map_ = nullptr;
  size_t map_size_ = 0;
  const unsigned char* base_ = nullptr;
  uint64_t size_ = 0;
  uint64_t lines_ = 0, blocks_ = 0, entries_ = 0, postings_size_ = 0;
  bool paths_listed_ = false, exact_listed_ = false;
  const unsigned char *block_table_ = nullptr, *directory_ = nullptr, *postings_ = nullptr;
  FolderSamples samples_;
};

}  // namespace quelstor
