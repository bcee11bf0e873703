// The last outcome of each database's indexing, for every process that shares the databases folder.
//
// The window, `qel index` and a scheduled run in another window all index the same catalogue, and
// each must be able to tell how the last run of a database ended, whoever made it. Databases.ini has
// no place for it (its records keep their 15 lines), so the outcomes live in a small file of their
// own beside it, one line per database:
//   ";Last runs - v.1"
//   RealName TAB status code TAB end of the run (seconds since 1970-01-01 UTC, a real instant)
// Only the outcomes a run can end with are kept: "03" Stopped, "05" Different Disk, "06" Path not
// Found, "07" Scheduled Completed, "08" Completed.
//
// Writers hold the registry lock exclusively (RegistryLock) and write the whole file in one step, or
// hand it to the journal swap that lands the change it belongs to. The file only tells how runs
// ended: a damaged, foreign or unreadable file reads as "no outcomes" and never stops anything, and
// an outcome whose database is not in the registry is ignored (and dropped at the next write).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/database_entry.h"
#include "core/result.h"
#include "core/shown_text.h"

namespace quelstor {

inline constexpr std::string_view kRunOutcomesFileName = "LastRuns.txt";
inline constexpr std::string_view kRunOutcomesHeader = ";Last runs - v.1";

struct RunOutcome {
  std::string code;  // the row's TypeStatus after the run
  int64_t end = 0;   // when the run of that database ended, seconds since 1970-01-01 UTC
  bool operator==(const RunOutcome&) const = default;
};
using RunOutcomes = std::map<std::string, RunOutcome>;  // by RealName

// Whether `code` is one a run ends with (and so one this file keeps).
bool IsRunOutcomeCode(std::string_view code);

// The outcomes of a file's content: lines that are not well formed are skipped; a text without the
// header line gives none.
RunOutcomes ParseRunOutcomes(std::string_view text);
// The file's content. Names that cannot stand on one line of it (a tab, CR or LF in them) are left
// out, and so are codes a run does not end with.
std::string SerializeRunOutcomes(const RunOutcomes& outcomes);

// The outcomes kept in `databases_folder`; none when the file is missing, damaged, too large to be
// this program's, or not a regular file.
RunOutcomes ReadRunOutcomes(const std::string& databases_folder);

// Drops the outcomes of databases that `rows` does not hold.
void KeepOutcomesOf(const std::vector<TDatabaseEntry>& rows, RunOutcomes& outcomes);

// The caller holds the registry lock exclusively. Writes the file in one step (removing the file when
// `outcomes` is empty), after removing what an interrupted writer of it left.
Status WriteRunOutcomes(const std::string& databases_folder, const RunOutcomes& outcomes);
// The same content as a finished temporary beside the file, for a journal swap (pair_swap.h).
Result<TemporaryFile> RunOutcomesTemporary(const std::string& databases_folder, const RunOutcomes& outcomes);

// Every row whose database has an outcome shows it: its TypeStatus becomes the outcome's code and its
// Status that code's word.
void ApplyRunOutcomes(std::vector<TDatabaseEntry>& rows, const RunOutcomes& outcomes, const ShownText& shown);

}  // namespace quelstor
