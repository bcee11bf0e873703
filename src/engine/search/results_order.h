// The order of a results list of many rows (a million hits). Each sortable column gets a rank per
// row, made once: rank order is the order of CompareFoundFiles and rows it leaves level share a rank.
// A header sort is then a counting sort of the shown row numbers by rank, linear, and stable as the
// grid's sort must be; no text is compared and no row is moved.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/found_file.h"

namespace quelstor {

// Sixteen bytes of a text from some offset on, folded as CompareTextA folds them and packed
// big-endian, so that comparing words compares the bytes. A text that ends inside the window is
// padded with zero bytes, and `tail` (the bytes left, 17 for "more than 16") tells the padding from a
// NUL byte: of two texts with equal words the one with fewer bytes left is a prefix of the other and
// comes first. Equal words with tail 17 say only that the next sixteen bytes must decide.
struct FoundTextKey {
  uint64_t high = 0, low = 0;
  uint32_t tail = 0;
  uint32_t text = 0;  // which distinct text

  bool operator<(const FoundTextKey& o) const {
    return high != o.high ? high < o.high : low != o.low ? low < o.low : tail < o.tail;
  }
  bool SameKey(const FoundTextKey& o) const { return high == o.high && low == o.low && tail == o.tail; }
};

// One text column of the rows, gathered row by row: its distinct texts (neighbours that are equal
// count once) with their first keys, and which of them each row holds. The texts are views into the
// rows, which must stay where they are until Ranks.
struct FoundTextColumn {
  std::vector<std::string_view> texts;
  std::vector<FoundTextKey> keys;
  std::vector<uint32_t> of_row;

  void Reserve(size_t rows);
  void Add(std::string_view text);
  // The ranks of the rows; leaves the column empty. `scratch` is a buffer of the caller.
  std::vector<uint32_t> Ranks(std::vector<uint32_t>& scratch) &&;
};

// Rank of each row for grid column `column` (1..6), numbered from 0 without gaps. Empty for a column
// that compares nothing (0, 7..10).
std::vector<uint32_t> FoundColumnRanks(const std::vector<TFoundFile>& rows, int column);

// Ranks of numbers (the Size and Modified columns): rank order is numeric order, equal values share
// a rank, numbered from 0 without gaps.
std::vector<uint32_t> FoundNumberRanks(const std::vector<int64_t>& values);

// Stable sort of `order` (indexes into the ranked rows) by `ranks`: descending reverses the order of
// unequal rows, level rows keep their relative order either way.
void SortOrderByRanks(std::vector<uint32_t>& order, const std::vector<uint32_t>& ranks, bool descending);

// The keys of one results list, kept until the rows change. Prepare gathers what every column sorts
// by in one pass over the rows, once per search; each column's ranks are made from that at its first
// sort (without Prepare, from the rows).
class FoundSortKeys {
 public:
  // Forgets every key: the rows changed.
  void Clear();
  // Reads every sortable column of `rows`, which must not move or change until Clear.
  void Prepare(const std::vector<TFoundFile>& rows);
  // Ranks of `rows` for `column`; null for a column that compares nothing.
  const std::vector<uint32_t>* Ranks(const std::vector<TFoundFile>& rows, int column);
  // SortOrderByRanks with the ranks of `column`, in buffers kept for the next sort. False, and
  // `order` untouched, for a column that compares nothing.
  bool Sort(const std::vector<TFoundFile>& rows, int column, bool descending, std::vector<uint32_t>& order);
  // SizeBytes of each row as the number the Size column and the Size counter use.
  const std::vector<int64_t>& Sizes(const std::vector<TFoundFile>& rows);

 private:
  static constexpr int kTextColumns[] = {1, 2, 3, 6};
  std::array<std::vector<uint32_t>, 7> ranks_;
  std::array<bool, 7> made_{};
  std::array<FoundTextColumn, 7> texts_;  // at the text columns' numbers
  std::vector<int64_t> sizes_, modified_;
  bool sizes_made_ = false, prepared_ = false;
  std::vector<uint32_t> rank_at_, place_, sorted_;
};

}  // namespace quelstor
