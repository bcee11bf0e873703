#include "indexing/delete_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "core/app_folders.h"
#include "core/catalogue_lock.h"
#include "core/catalogue_names.h"
#include "core/database_options_file.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "core/run_outcomes.h"

namespace quelstor {

std::vector<std::string> DatabaseFilePaths(const std::string& databases_folder,
                                           const std::string& real_name) {
  std::vector<std::string> paths;
  for (std::string_view ext : kDatabaseFileExts)
    paths.push_back(databases_folder + real_name + std::string(ext));
  return paths;
}

void RenumberRows(std::vector<TDatabaseEntry>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) rows[i].Number = std::to_string(i + 1);
}

Result<size_t> FindByRealName(const std::vector<TDatabaseEntry>& rows, const std::string& real_name,
                              size_t hint) {
  if (hint < rows.size() && rows[hint].RealName == real_name) return hint;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].RealName == real_name) return i;
  return Error{"the database " + real_name + " is no longer in the registry"};
}

Result<DeleteOutcome> DeleteDatabase(const std::string& databases_folder, const ShownText& shown,
                                     const DatabaseChoice& choose) {
  DeleteOutcome outcome;
  std::vector<std::string> removed_paths;
  Result<RegistryLoad> updated = UpdateCatalogue(
      databases_folder, shown,
      [&](std::vector<TDatabaseEntry>& rows, CatalogueFileChanges& changes) -> Status {
        Result<size_t> chosen = choose(rows);
        if (!chosen) return chosen.error();
        if (*chosen >= rows.size()) return Error{"no such database row"};
        outcome.removed = rows[*chosen];
        const std::string& real_name = outcome.removed.RealName;
        // Another process is writing its index: removing the files now would leave a catalogue that
        // the run's swap brings back without its registry row.
        if (DatabaseBeingIndexed(databases_folder, real_name))
          return Error{"the database \"" + outcome.removed.NameDatabase +
                       "\" is being indexed by another run; delete it when that run has ended"};
        if (!IsPlainFileName(real_name)) {
          outcome.files_left.push_back(
              Error{"the RealName '" + real_name + "' cannot name index files; no file was removed"});
        } else {
          // The row and its files go in one journal step: a kill leaves both or neither.
          for (const std::string& path : DatabaseFilePaths(databases_folder, real_name)) {
            changes.removals.push_back(path.substr(databases_folder.size()));
            removed_paths.push_back(path);
          }
        }
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*chosen));
        RenumberRows(rows);
        outcome.rows = rows;
        if (rows.empty()) {
          // The last one: no registry at all rather than an empty one, and no outline of its tree.
          changes.remove_registry = true;
          changes.removals.emplace_back(kTreeFileName);
          removed_paths.push_back(databases_folder + std::string(kTreeFileName));
          changes.removals.emplace_back(kRunOutcomesFileName);
          changes.removals.emplace_back(kOptionsFileName);
        } else {
          // Its options too, unless another row still goes by the same RealName.
          const std::string& gone = outcome.removed.RealName;
          if (std::none_of(rows.begin(), rows.end(),
                           [&](const TDatabaseEntry& r) { return r.RealName == gone; }))
            if (Status staged = StageOptionsRemoval(databases_folder, gone, changes)) return staged;
          // Its last run's outcome goes with it, in the same step. A RealName that another row still
          // uses keeps it; a file that cannot be rewritten only keeps an outcome nobody shows.
          RunOutcomes last = ReadRunOutcomes(databases_folder);
          const size_t before = last.size();
          KeepOutcomesOf(rows, last);
          if (last.size() != before)
            if (auto file = RunOutcomesTemporary(databases_folder, last)) changes.files.push_back(*file);
        }
        return std::nullopt;
      });
  if (!updated) return updated.error();
  for (const std::string& path : removed_paths) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
      outcome.files_left.push_back(Error{path + ": it could not be removed"});
  }
  outcome.last = outcome.rows.empty();
  outcome.rows = std::move(updated->rows);
  return outcome;
}

}  // namespace quelstor
