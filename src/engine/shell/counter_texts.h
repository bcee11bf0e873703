// The counters under the results grid and the indexing panel: a caption from the UI text table and a
// value. Language files trim their texts, so the caption is set apart by one blank on each side
// whatever the file holds (" Found: 3", never "Found:3").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indexing/indexing_run.h"
#include "search/found_file.h"
#include "shell/table_words.h"

namespace quelstor {

std::string FoundCounterText(int64_t found, const TableWords& words);           // " Found: 1,234"
std::string TimeCounterText(int32_t milliseconds, const TableWords& words);     // " Time: 0.5s"
std::string SelectedCounterText(int64_t selected, const TableWords& words);     // " Selected: 2"
// " Size: " alone for no selection, " Size: 0 Bytes" when the sizes add up to below 1, else the sum's
// size text (folder rows included).
std::string SizeCounterText(const std::vector<const TFoundFile*>& selected, const TableWords& words);
// The same from the count of selected rows and their SizeBytes added up as unsigned 64-bit numbers
// (wrapping as the signed sum would).
std::string SizeCounterText(int64_t selected, uint64_t size_sum, const TableWords& words);

// The four captions of the indexing panel for a progress snapshot, in the order PanelIndexedDB,
// PanelFileDB, PanelTimeDB, PanelDatabaseDB (the item path unshortened: fitting it to a width is the
// window's job).
struct IndexPanelCaptions {
  std::string indexed, item, time, database;
};
IndexPanelCaptions PanelCaptionsOf(const IndexProgress& p, const TableWords& words);

}  // namespace quelstor
