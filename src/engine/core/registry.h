// The registry of databases: Databases.ini in the databases folder, and the row records the two
// database grids are built from.
//
// File layout (UTF-8, CR LF after every line, the last one included):
//   ";Databases - NOT EDIT - v.2020"
//   "NumberDatabases:" N
//   ""
//   N records of 16 lines: 15 lines "      Key:value" whose colon is the 16th character, then "".
// Values are found by position (the first 16 characters of a line are skipped), never by key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/database_entry.h"
#include "core/result.h"
#include "core/shown_text.h"

namespace quelstor {

inline constexpr std::string_view kRegistryHeader = ";Databases - NOT EDIT - v.2020";
inline constexpr std::string_view kRegistryFileName = "Databases.ini";

// A row of the grid of databases to search ("Select Database to Search").
struct TSearchDatabaseRow {
  bool Checked = false;
  std::string Status;        // column 1 "Status": "", "Queued", "Searching", "Finish" or "Stopped"
  std::string NameDatabase;  // column 2 "Name"
  std::string Items;         // column 3 "Item": the count as the registry grid shows it
  std::string RealName;      // column 4 "NameRealHide": base name of the index files
  std::string TotalItems;    // column 5 "ItemRealHide": the count as a decimal number
  std::string TypeStatus;    // column 6 "TypeStatus (Hide)": status code behind Status
};

struct RegistryLoad {
  std::vector<TDatabaseEntry> rows;
  std::vector<TSearchDatabaseRow> search_rows;
  // What was wrong with a damaged file; the rows hold whatever could be read.
  std::vector<std::string> warnings;
};

// Loads `databases_folder` + "Databases.ini". A missing file gives an empty registry without a
// warning. A damaged file loads what it can:
// - the count line is not a number (or negative): every complete record present is read;
// - the count says more records than the file holds: the complete records present are read;
// - the count says fewer records than the file holds: every complete record present is read;
// - a numeric field that is not a decimal integer keeps its text (so a rewrite loses nothing) and
//   shows and sorts as 0.
// An unreadable file is an error, and so is anything but a regular file in its place (a FIFO, a
// device, a folder, a symbolic link), named, at once: it is never waited on nor taken for an empty
// registry, so a writer that reads first (UpdateDataBases) writes nothing over it.
// `shown` words the shown cells of the rows.
Result<RegistryLoad> ReadDataBases(const std::string& databases_folder, const ShownText& shown);

// Parses the content of a registry file; ReadDataBases without the file system.
RegistryLoad ParseDataBases(std::string_view content, const ShownText& shown);

// The exact bytes of Databases.ini for these rows, in their order.
std::string SerializeDataBases(const std::vector<TDatabaseEntry>& rows);

// Writes the registry in one step (temporary file and rename), creating the databases folder (one
// level) when it is missing. On failure the old file is untouched and the error says why. Every record
// is 16 lines whatever the rows hold: a control byte in a value is written as "?". This is the bare
// write: a process that shares the folder goes through UpdateDataBases (registry_update.h).
Status WriteDataBases(const std::string& databases_folder, const std::vector<TDatabaseEntry>& rows);

// The rows of "Select Database to Search": every database whose TotalItems is above 0, unchecked.
std::vector<TSearchDatabaseRow> BuildSearchRows(const std::vector<TDatabaseEntry>& rows);

// Display helpers shared by loading, the dialogs and the indexing run.
std::string FolderListDisplay(std::string_view folder_list);  // "a[///]b[///]" -> "a;b;"
std::string DatabaseSizeText(std::string_view size_database, const ShownText& shown);
std::string ItemsText(std::string_view total_items, const ShownText& shown);
std::string LastUpdateTextOf(std::string_view last_update, const ShownText& shown);
// Sets TypeStatus and its word.
void SetStatus(TDatabaseEntry& row, std::string_view code, const ShownText& shown);
// Sets TypeSheduled and its word from whether the database has a schedule.
void SetScheduled(TDatabaseEntry& row, bool scheduled, const ShownText& shown);
// The words of a row's codes again, after a language change: a non-empty Status becomes the word of
// its TypeStatus (an unknown code leaves it as it is; an empty Status stays empty: the row is
// unticked), ScheduledText the word of TypeSheduled.
void RewordStatus(TDatabaseEntry& row, const ShownText& shown);
void RewordStatus(TSearchDatabaseRow& row, const ShownText& shown);

// Order of two rows of the registry grid for a sort by grid column `column` (field column-1):
// text columns by CompareTextA, Items, Database Size and Last Update as integers, Time of Last Index
// by ParseDuration; every other column compares equal. Returns <0, 0 or >0.
int CompareDatabaseEntries(const TDatabaseEntry& a, const TDatabaseEntry& b, int column);

}  // namespace quelstor
