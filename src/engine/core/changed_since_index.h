// Databases whose disks were changed from the window since their last index: files moved or sent to
// the trash from the results. Such a catalogue still lists the files where they were, so the grids
// say it is older than its disk until the database is indexed again.
//
// The marks outlive the window (a restart does not make the catalogue right again), so they are kept
// beside the registry in a small file of their own, one line per database:
//   ";Changed since index - v.1"
//   RealName TAB when the first change was made (local wall-clock Unix seconds, as LastUpdate)
// A mark counts only while the database's last index is not younger than it (LastUpdate <= mark):
// the next index clears it by itself, whoever runs it, and nothing has to remove the line then.
// Writers hold the registry lock exclusively; marks of databases that left the registry, or that an
// index has overtaken, are dropped at each write. A damaged or foreign file reads as no marks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/database_entry.h"
#include "core/result.h"
#include "core/shown_text.h"

namespace quelstor {

inline constexpr std::string_view kChangedSinceIndexFileName = "ChangedSinceIndex.txt";
inline constexpr std::string_view kChangedSinceIndexHeader = ";Changed since index - v.1";

using ChangedMarks = std::map<std::string, int64_t>;  // RealName -> first change since the index

ChangedMarks ParseChangedMarks(std::string_view text);
std::string SerializeChangedMarks(const ChangedMarks& marks);

// Whether `mark` still says `row` is older than its disk: its index was made no later than the mark.
bool MarkStillHolds(const TDatabaseEntry& row, int64_t mark);

// The marks of `databases_folder` that still hold for `rows`, by RealName; a missing, damaged or
// unreadable file gives none.
ChangedMarks ReadChangedMarks(const std::string& databases_folder, const std::vector<TDatabaseEntry>& rows);

// Marks the databases `real_names` as changed at `now`, under the registry lock, against the registry
// as it is on disk: a database already marked since its index keeps its earlier moment, one not in the
// registry is not marked. Returns the marks that hold afterwards.
Result<ChangedMarks> MarkChangedSinceIndex(const std::string& databases_folder,
                                           const std::vector<std::string>& real_names, int64_t now,
                                           const ShownText& shown);

}  // namespace quelstor
