/*
 * Builds the row a results grid shows from a hit's raw fields, and orders such rows by a column.
 * MakeFoundFile keeps the raw size and time beside their display texts, so sorting compares
 * numbers, not wording. A sort has two steps: FoundFilesOrder works out a permutation from column
 * ranks without touching the rows, then ApplyFoundFilesOrder moves them along it. FoundHeaderClick
 * only updates the sort state and sorts nothing itself.
 */
#include "search/results_list.h"

#include <algorithm>
#include <numeric>

#include "core/database_entry.h"
#include "core/text_compare.h"
#include "core/text_util.h"
#include "search/results_order.h"
#include "search/search_expression.h"

namespace quelstor {

namespace {

// Compares rather than subtracts: the difference of two 64-bit values can overflow and need not
// fit an int.
int CompareNumbers(std::string_view a, std::string_view b) {
  int64_t x = ParseInt64(a), y = ParseInt64(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

std::string ExtensionOf(std::string_view name, char type, const ShownText& shown) {
  if (IsFolderType(type)) return shown.FolderWord();
  size_t dot = name.rfind('.');
  // The dot stays in the result: "a.tar.gz" gives ".gz", ".profile" gives the whole name, "a."
  // gives ".".
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string_view ExtensionKeyView(std::string_view extension) {
  // Trimming serves only the blank test; a key that is not blank keeps its spaces.
  return TrimSpace(extension).empty() ? kNoExtensionKey : extension;
}

int CompareExtensionKeys(std::string_view a, std::string_view b) {
  return CompareTextA(a, b);
}

TFoundFile MakeFoundFile(std::string_view name, std::string_view folder, char type, std::string_view size,
                         std::string_view modified, std::string_view database, const ShownText& shown) {
  TFoundFile f;
  f.Name = name;
  f.Folder = folder;
  f.Extension = ExtensionOf(name, type, shown);
  f.SizeText = size == "0" ? std::string("0 Bytes") : shown.Size(ParseInt64(size));
  f.ModifiedText = shown.Moment(ParseInt64(modified));
  f.Database = database;
  f.SizeBytes = size;
  // Reads f.Extension, so that must be filled first.
  f.ExtensionKey = ExtensionKeyOf(f.Extension);
  f.TypeFile = std::string(1, type);
  f.ModifiedSeconds = modified;
  return f;
}

int CompareFoundFiles(const TFoundFile& a, const TFoundFile& b, int column) {
  switch (column) {
    case 1:
      return CompareTextA(a.Name, b.Name);
    case 2:
      return CompareTextA(a.Folder, b.Folder);
    case 3:
      return CompareExtensionKeys(a.ExtensionKey, b.ExtensionKey);
    case 4:
      return CompareNumbers(a.SizeBytes, b.SizeBytes);
    case 5:
      return CompareNumbers(a.ModifiedSeconds, b.ModifiedSeconds);
    case 6:
      return CompareTextA(a.Database, b.Database);
    default:
      return 0;
  }
}

std::vector<size_t> FoundFilesOrder(const std::vector<TFoundFile>& rows, int column, bool descending) {
  std::vector<uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), uint32_t{0});
  // A column without ranks leaves the row numbers as they are, 0, 1, 2 and so on.
  SortOrderByRanks(order, FoundColumnRanks(rows, column), descending);
  return {order.begin(), order.end()};
}

// Follows each cycle of the permutation with one row held aside. For rows A B C and order {2, 0,
// 1}: A is held, C goes to 0, B to 2, A to 1, giving C A B. `order` must be a permutation of the
// row indexes; it is taken by value because its entries are overwritten as marks.
void ApplyFoundFilesOrder(std::vector<TFoundFile>& rows, std::vector<size_t> order) {
  constexpr size_t kDone = static_cast<size_t>(-1);
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == kDone || order[start] == start) continue;
    TFoundFile held = std::move(rows[start]);
    size_t at = start;
    for (;;) {
      const size_t from = order[at];
      // Marked before the exit test, so the cycle's last position counts as done too.
      order[at] = kDone;
      if (from == start) break;
      rows[at] = std::move(rows[from]);
      at = from;
    }
    rows[at] = std::move(held);
  }
}

void SortFoundFiles(std::vector<TFoundFile>& rows, int column, bool descending) {
  ApplyFoundFilesOrder(rows, FoundFilesOrder(rows, column, descending));
}

bool FoundHeaderClick(FoundSortState& state, int column, bool left_button) {
  if (!left_button || column < 1) return false;
  if (state.column == column) {
    state.descending = !state.descending;
  } else {
    state.column = column;
    state.descending = false;
  }
  return true;
}

}  // namespace quelstor
