// Delete Database: one database leaves the registry and its index files leave the databases folder.
// The window's Delete dialog and `qel delete` both come here, so they remove the same things.
//
// Everything happens in one registry update, under the registry lock, on Databases.ini as it is on disk:
// the row is chosen among the rows read there, the rest are renumbered, and the new registry and the
// removal of the database's files land in one journal step, so that a kill at any moment leaves the
// row with all its files or neither. When the last database goes, Databases.ini and tree.txt are
// removed instead of writing an empty registry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/database_entry.h"
#include "core/result.h"
#include "core/shown_text.h"

namespace quelstor {

inline constexpr std::string_view kTreeFileName = "tree.txt";

// The files of a database, in the order they are removed: RealName.prt, .dbt, .dbp, .dbn.
std::vector<std::string> DatabaseFilePaths(const std::string& databases_folder, const std::string& real_name);

// Numbers the rows 1, 2, 3, ... in their order.
void RenumberRows(std::vector<TDatabaseEntry>& rows);

struct DeleteOutcome {
  TDatabaseEntry removed;            // the row as it was on disk
  bool last = false;                 // no database is left: Databases.ini and tree.txt are gone
  std::vector<Error> files_left;     // files of the database that are still there, each named with the reason
  std::vector<TDatabaseEntry> rows;  // the registry as it now is, renumbered
};

// Picks the row to delete among the rows on disk; an error (no such database, several fit) is returned
// as it is and nothing changes.
using DatabaseChoice = std::function<Result<size_t>(const std::vector<TDatabaseEntry>& rows)>;

// A file that cannot be removed does not keep the row: it is reported in files_left. A RealName that
// could name a file outside the databases folder (empty, or holding "/") removes no file at all. An
// error means the registry and the files were left as they were on disk.
Result<DeleteOutcome> DeleteDatabase(const std::string& databases_folder, const ShownText& shown, const DatabaseChoice& choose);

// The row of `rows` that holds the database `real_name`; `hint` (the row where the caller saw it) is
// preferred when two rows share the RealName.
Result<size_t> FindByRealName(const std::vector<TDatabaseEntry>& rows, const std::string& real_name,
                              size_t hint);

}  // namespace quelstor
