// The order of a results list of many rows (a million hits). Each sortable column gets a rank per
// row, made once: rank order is the order of CompareFoundFiles and rows it leaves level share a rank.
// A header sort is then a counting sort of the shown row numbers by rank, linear, and stable as the
// grid's sort must be; no text is compared and no row is moved.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "search/found_file.h"

namespace quelstor {

// Rank of each row for grid column `column` (1..6), numbered from 0 without gaps. Empty for a column
// that compares nothing (0, 7..10).
std::vector<uint32_t> FoundColumnRanks(const std::vector<TFoundFile>& rows, int column);

// Stable sort of `order` (indexes into the ranked rows) by `ranks`: descending reverses the order of
// unequal rows, level rows keep their relative order either way.
void SortOrderByRanks(std::vector<uint32_t>& order, const std::vector<uint32_t>& ranks, bool descending);

// The keys of one results list, each made at its first use and kept until the rows change.
class FoundSortKeys {
 public:
  // Forgets every key: the rows changed.
  void Clear();
  // Ranks of `rows` for `column`; null for a column that compares nothing.
  const std::vector<uint32_t>* Ranks(const std::vector<TFoundFile>& rows, int column);
  // SortOrderByRanks with the ranks of `column`, in buffers kept for the next sort. False, and
  // `order` untouched, for a column that compares nothing.
  bool Sort(const std::vector<TFoundFile>& rows, int column, bool descending, std::vector<uint32_t>& order);
  // SizeBytes of each row as the number the Size column and the Size counter use.
  const std::vector<int64_t>& Sizes(const std::vector<TFoundFile>& rows);

 private:
  std::array<std::vector<uint32_t>, 7> ranks_;
  std::array<bool, 7> made_{};
  std::vector<int64_t> sizes_;
  bool sizes_made_ = false;
  std::vector<uint32_t> rank_at_, place_, sorted_;
};

}  // namespace quelstor
