// Import: the databases of an archive become new rows at the end of the registry, and their index
// files move into the databases folder. Rows already registered are never changed, also when the
// archive holds the same databases (a second import adds second rows that share the index files).
//
// The archive's "Databases.ini" decides the generation by its first line: exactly the current
// header means the current generation, anything else the older v5 generation (v5_convert.h), whose
// registry and index files are converted on the way in. The registry is read by position: line 1
// holds the count, blocks of 16 lines start at line 3, values start at the 17th character.
//
// What lands in the databases folder is only what an import brings: the index files (RealName.prt and
// .dbt) of the rows it adds (current generation: at the root of the archive or inside a ".dbp"
// archive at its root; v5: in any folder of it, the first of a name), for the current generation the
// stored previews of those rows (RealName.dbq, from an export that carried them), and a readme (a name starting with
// "readme" in any case). No file ever lands under a name the catalogue keeps for itself (Databases.*,
// journals, temporaries, name indexes, tree.txt, names starting with "."); every other file of the archive is
// left out with a log line "Left out ...". A current-generation index file replaces the file of its name (and
// that database's name index, which fitted the old pair only); a v5 one never replaces anything.
//
// Each import works in a work folder of its own (work_folder.h): it extracts, reads and converts
// there without any lock, then takes the registry lock once and lands its files and its rows in one
// journal swap (UpdateCatalogue), so that a kill or a full disk leaves the catalogue as before or
// with the whole import. Every expansion, of the archive and of the ".dbp" archives inside it, counts
// against one limit computed from the archive's own size and the free space.
//
// Failure is all or nothing: an archive that cannot be read, that holds a hostile entry
// (zip_archive.h), that would expand past the limit, a count above the blocks present, a number that
// is no number, a RealName that is not a plain file name or would name a file of the program, or a
// v5 item line without its folder number adds no row, lands no file and ends with a log line
// "Error: ..." saying what and where, then "Nothing was imported.". The work folder is removed at the
// end in every case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app_folders.h"
#include "core/database_entry.h"
#include "core/registry.h"
#include "core/result.h"
#include "shell/table_words.h"
#include "transfer/transfer_hooks.h"

namespace quelstor {

inline constexpr std::string_view kV5DiskId = "<0000-0000>";

struct ImportReport {
  bool imported = false;              // the registry was rewritten with the new rows (possibly none)
  bool v5 = false;                    // the archive was of the v5 generation
  std::vector<std::string> left_out;  // files of the archive that did not land, by their path in it
  std::vector<TDatabaseEntry> added;  // the new rows as stored, numbered after the existing ones
  Status error;                       // why nothing was imported
};

// The whole import of the archive at `archive_path`, with the log lines and the progress positions
// 1 to 7 of the import dialog, and 0 at the end whatever the outcome. `imported` is true once the
// rows are in the catalogue, or in a journal that the next change of the catalogue finishes.
ImportReport ImportArchive(const AppFolders& folders, const std::string& archive_path, const TableWords& words,
                           const TransferHooks& hooks);

// The rows of an archive's registry text (UTF-8; a v5 file already re-encoded), unnumbered, unchecked,
// without status. An error says which database and which value are at fault.
Result<std::vector<TDatabaseEntry>> ParseArchiveRegistry(std::string_view text, bool v5,
                                                         const ShownText& shown);

// Whether a registry file's content is of the current generation (its first line is the header).
bool IsCurrentGeneration(std::string_view content);

}  // namespace quelstor
