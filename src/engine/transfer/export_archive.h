// Export: chosen registry rows and their index files into one archive (".exp", a ZIP file).
//
// The archive holds, at its root and each compressed with deflate:
//   "Databases.ini"   the registry layout (registry.h) with the exported rows only, in the order given,
//                     each block starting "Active:False" whatever the row's check mark;
//   RealName.prt/.dbt a byte copy of each exported database's index files.
// The work happens in the work folder "tmp", which is emptied first and removed at the end, whatever
// the outcome. The registry and the databases folder are only read.
#pragma once

#include <string>
#include <vector>

#include "core/app_folders.h"
#include "core/database_entry.h"
#include "core/result.h"
#include "shell/ui_text.h"
#include "transfer/transfer_hooks.h"

namespace quelstor {

struct ExportReport {
  // The archive is at the chosen place.
  bool written = false;
  // Index files that are not in the archive although their database was indexed: "path: reason".
  std::vector<std::string> missing;
  // Why no archive was written (the archive writer, the work folder, the final copy).
  Status error;
};

// Log lines: "Read Databases ...", "Compress Databases ...", one line per index file left out, then
// "" and "Successful!" (or a line saying how many index files are missing), or a line "Error: ..."
// naming the file and the reason.
ExportReport ExportDatabases(const AppFolders& folders, const std::vector<TDatabaseEntry>& rows,
                             const std::string& archive_path, const UiText& texts,
                             const TransferHooks& hooks);

// The registry file of an archive for these rows, in their order.
std::string ExportRegistry(std::vector<TDatabaseEntry> rows);

}  // namespace quelstor
