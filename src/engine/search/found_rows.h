// The hits of a search held compactly, for a results grid of millions of rows. A hit keeps its raw
// values (name bytes, folder and database by number, size and time as numbers, type letter); the
// texts of its cells are made when asked for, worded by the ShownText of the moment. So a row costs
// a few dozen bytes beyond its name instead of ten strings, and the texts follow a change of language.
//
// Rows handed over already made (a TFoundFile: the browser's listing, or a hit whose stored size or
// time is not a plain written number) keep their texts as given; their sort values are read from
// those texts, as CompareFoundFiles reads them.
//
// The store only grows. Once filled it is read-only, and may then be read from several threads at
// once (a grid paints while another thread makes the column ranks).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/shown_text.h"
#include "search/found_file.h"
#include "search/search_run.h"

namespace quelstor {

class FoundRows final : public FoundSink {
 public:
  FoundRows() = default;
  FoundRows(const FoundRows&) = delete;
  FoundRows& operator=(const FoundRows&) = delete;
  FoundRows(FoundRows&&) = default;
  FoundRows& operator=(FoundRows&&) = default;

  // The sink of a search: each hit becomes a row without any text being made.
  bool FoundFields(const FoundHit& hit) override;
  bool Found(TFoundFile&& hit) override;

  void Add(std::string_view name, std::string_view folder, char type, std::string_view size,
           std::string_view modified, std::string_view database);
  // A row whose texts are kept as they are.
  void Add(TFoundFile row);
  // Every row of `other` after the rows held, in their order.
  void Append(const FoundRows& other);
  // The same for a batch that is let go: its rows join these as they are (no text read again), and a
  // large batch's name and folder bytes are taken over without being copied. A search's batches are
  // gathered this way as they come.
  void Absorb(FoundRows&& other);

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }

  // Field c (1..10, TFoundFile's order) of row i, the texts worded by `shown`.
  std::string Field(size_t i, int c, const ShownText& shown) const;
  // Row i as a TFoundFile with every field.
  TFoundFile Make(size_t i, const ShownText& shown) const;

  std::string_view Name(size_t i) const;
  std::string_view Folder(size_t i) const;
  std::string_view Database(size_t i) const;
  char Type(size_t i) const;
  // The numbers the Size and Modified columns sort by (the stored text read as a 64-bit integer, 0
  // when it is none).
  int64_t SizeValue(size_t i) const;
  int64_t ModifiedValue(size_t i) const;

  // Rank of each row for grid column 1..6: rank order is the order of CompareFoundFiles on the rows
  // made with Make, and rows it leaves level share a rank (ranks may leave gaps). `folder_key` is the
  // Extension key of a folder's row (ExtensionKeyOf of the folder word); only column 3 reads it.
  // Empty for any other column, or when `cancel` was raised meanwhile.
  std::vector<uint32_t> Ranks(int column, std::string_view folder_key,
                              const std::atomic<bool>* cancel = nullptr) const;

  // Bytes held by the rows, their names and folders included (for measurements).
  size_t HeldBytes() const;

 private:
  struct Row {
    const char* name;
    uint32_t name_size;
    uint32_t folder;  // index into folders_
    int64_t size;
    int64_t modified;
    uint32_t ext;       // index into ext_keys_; kFolderExt for a folder's row
    uint32_t extra;     // 0, or kGiven | index into given_, or kOdd | index into odd_
    uint32_t database;  // index into databases_
    char type;
  };
  static constexpr uint32_t kFolderExt = 0;
  static constexpr uint32_t kGiven = 1u << 31, kOdd = 1u << 30, kIndex = kOdd - 1;
  // The stored size and time texts of a hit when either is not a plain written number.
  struct OddTexts {
    std::string size, modified;
  };

  std::string_view Keep(std::string_view bytes);
  uint32_t FolderId(std::string_view folder);
  uint32_t DatabaseId(std::string_view database);
  uint32_t ExtId(std::string_view key);
  std::string_view ExtKeyText(uint32_t id, std::string_view folder_key) const;

  // Rows in chunks of a fixed count: growing never moves (nor copies) the rows already held.
  class Chunked {
   public:
    static constexpr size_t kShift = 16, kCount = size_t{1} << kShift;
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Row& operator[](size_t i) const { return chunks_[i >> kShift][i & (kCount - 1)]; }
    const Row& back() const { return (*this)[size_ - 1]; }
    void push_back(const Row& r) {
      if ((size_ & (kCount - 1)) == 0) chunks_.push_back(std::make_unique_for_overwrite<Row[]>(kCount));
      chunks_.back()[size_ & (kCount - 1)] = r;
      ++size_;
    }
    size_t HeldBytes() const { return chunks_.size() * kCount * sizeof(Row); }

   private:
    std::vector<std::unique_ptr<Row[]>> chunks_;
    size_t size_ = 0;
  };
  Chunked rows_;
  // Name and folder bytes, in blocks that never move.
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_used_ = 0, block_size_ = 0, block_bytes_ = 0;
  std::vector<std::string_view> folders_;
  std::vector<std::string> databases_;
  std::vector<std::string> ext_keys_{std::string()};  // [kFolderExt] stands for the folder key
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> ext_ids_;
  std::vector<TFoundFile> given_;
  std::vector<OddTexts> odd_;
};

}  // namespace quelstor
