// The results grid's rules that do not need a widget: the texts of a hit's cells and the order of rows
// for a header click. The window's model and qel both use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/shown_text.h"
#include "search/found_file.h"

namespace quelstor {

inline constexpr std::string_view kNoExtensionKey = ".~~~";

// The folder word (" Folder") for a folder type ("f", "F"); otherwise the name from its last "." on,
// or empty.
std::string ExtensionOf(std::string_view name, char type, const ShownText& shown);

// The key a hit is ordered by after a search: its Extension, or kNoExtensionKey when that is blank
// (so files without extension come last). The view is `extension` itself or the constant.
std::string_view ExtensionKeyView(std::string_view extension);
inline std::string ExtensionKeyOf(std::string_view extension) {
  return std::string(ExtensionKeyView(extension));
}

// The rule of the Extension column, and so of the order rows take when a search ends: keys by text
// compare A, rows of equal keys in the order found (the sort is stable). qel prints in this order too.
int CompareExtensionKeys(std::string_view a, std::string_view b);

// One hit with every cell text filled from the fields of its item record.
TFoundFile MakeFoundFile(std::string_view name, std::string_view folder, char type, std::string_view size,
                         std::string_view modified, std::string_view database, const ShownText& shown);

// Order of two rows for grid column `column`: Name, Folder, Extension (by ExtensionKey) and Database
// by CompareTextA, Size and Modified as 64-bit numbers; any other column leaves rows level.
int CompareFoundFiles(const TFoundFile& a, const TFoundFile& b, int column);

// The order of a stable sort by a column: position i holds the index of the row that goes there.
// Descending reverses the order of unequal rows; equal rows keep theirs. Made from column ranks
// (search/results_order.h), which a grid keeps for its later sorts.
std::vector<size_t> FoundFilesOrder(const std::vector<TFoundFile>& rows, int column, bool descending);

// Puts rows[order[i]] at position i, moving each row once.
void ApplyFoundFilesOrder(std::vector<TFoundFile>& rows, std::vector<size_t> order);

// Stable sort by a column: FoundFilesOrder applied.
void SortFoundFiles(std::vector<TFoundFile>& rows, int column, bool descending);

// The header's sort mark. The design state is column 1, ascending.
struct FoundSortState {
  int column = 1;  // -1: none
  bool descending = false;
};

// A header click: another column (or none yet) becomes the sort column ascending, the same column
// flips its direction. Returns false, and changes nothing, for any button but the left one and for the
// icon column 0, which takes no click.
bool FoundHeaderClick(FoundSortState& state, int column, bool left_button);

}  // namespace quelstor
