// Import: the databases of an archive become new rows at the end of the registry, and their index
// files move into the databases folder. Rows already registered are never changed, also when the
// archive holds the same databases (a second import adds second rows that share the index files).
//
// The archive's "Databases.ini" decides the generation by its first line: exactly the current
// header means the current generation, anything else the older v5 generation (v5_convert.h), whose
// registry and index files are converted on the way in. The registry is read by position: line 1
// holds the count, blocks of 16 lines start at line 3, values start at the 17th character.
//
// Failure is all or nothing for the registry: an archive that cannot be read, that holds a hostile
// entry (zip_archive.h), a count above the blocks present, a number that is no number, a RealName
// that is not a plain file name or a v5 item line without its folder number adds no row, moves no
// file and ends with a log line "Error: ..." saying what and where. The work folder "tmp" is removed
// at the end in every case; nothing is written outside it and the databases folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app_folders.h"
#include "core/database_entry.h"
#include "core/display_format.h"
#include "core/registry.h"
#include "core/result.h"
#include "shell/ui_text.h"
#include "transfer/transfer_hooks.h"

namespace quelstor {

inline constexpr std::string_view kV5DiskId = "<0000-0000>";

struct ImportReport {
  bool imported = false;              // the registry was rewritten with the new rows (possibly none)
  bool v5 = false;                    // the archive was of the v5 generation
  std::vector<TDatabaseEntry> added;  // the new rows as stored, numbered after the existing ones
  Status error;                       // why nothing was imported
};

// The whole import of the archive at `archive_path`, with the log lines and the progress positions
// 1 to 7 of the import dialog, and 0 at the end whatever the outcome.
ImportReport ImportArchive(const AppFolders& folders, const std::string& archive_path, const UiText& texts,
                           const DisplayFormat& fmt, const TransferHooks& hooks);

// The rows of an archive's registry text (UTF-8; a v5 file already re-encoded), unnumbered, unchecked,
// without status. An error says which database and which value are at fault.
Result<std::vector<TDatabaseEntry>> ParseArchiveRegistry(std::string_view text, bool v5, const UiText& texts,
                                                         const DisplayFormat& fmt);

// Whether a registry file's content is of the current generation (its first line is the header).
bool IsCurrentGeneration(std::string_view content);

}  // namespace quelstor
