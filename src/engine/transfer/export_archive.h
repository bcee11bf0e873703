// Export: chosen registry rows and their index files into one archive (".exp", a ZIP file).
//
// The archive holds, at its root and each compressed with deflate:
//   "Databases.ini"   the registry layout (registry.h) with the exported rows only, in the order given,
//                     each block starting "Active:False" whatever the row's check mark;
//   RealName.prt/.dbt a byte copy of each exported database's index files.
// Only whole pairs travel: both index files of a database are opened under the shared registry lock
// (which finishes a swap a crash interrupted), the lock goes, and the copies are made from the open
// files, so that an indexing run may swap in a new pair meanwhile. A database whose pair is not whole
// is left out of the archive and named in the log; its registry block still travels. The work
// happens in a work folder of this export's own (work_folder.h), removed at the end whatever the
// outcome. The registry and the databases folder are only read.
//
// When asked, the archive also carries each database's stored previews (RealName.dbq), opened with the
// pair under the same lock and only when it belongs to that pair; without the choice the archive is
// exactly as above.
#pragma once

#include <string>
#include <vector>

#include "core/app_folders.h"
#include "core/database_entry.h"
#include "core/result.h"
#include "shell/ui_text.h"
#include "transfer/transfer_hooks.h"

namespace quelstor {

struct ExportChoices {
  bool with_previews = false;  // RealName.dbq beside each pair
};

struct ExportReport {
  // The archive is at the chosen place.
  bool written = false;
  // Index files that are not in the archive although their database was indexed: "path: reason".
  std::vector<std::string> missing;
  // Why no archive was written (the archive writer, the work folder, the final copy).
  Status error;
};

// Log lines: "Read Databases ...", one line per index file left out, "Compress Databases ...", then
// "" and "Successful!" (or a line saying how many index files are missing), or a line "Error: ..."
// naming the file and the reason.
ExportReport ExportDatabases(const AppFolders& folders, const std::vector<TDatabaseEntry>& rows,
                             const std::string& archive_path, const UiText& texts, const TransferHooks& hooks,
                             const ExportChoices& choices = {});

// The registry file of an archive for these rows, in their order.
std::string ExportRegistry(std::vector<TDatabaseEntry> rows);

}  // namespace quelstor
