#include "indexing/delete_database.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/app_folders.h"
#include "core/catalogue_lock.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "indexing/index_format.h"
#include "indexing/name_index_format.h"

namespace quelstor {

namespace {

// Removes `path`; a file that is not there is not an error.
Status RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  return Error{path + ": " + std::strerror(errno)};
}

}  // namespace

std::vector<std::string> DatabaseFilePaths(const std::string& databases_folder,
                                           const std::string& real_name) {
  return {FolderFilePath(databases_folder, real_name), ItemFilePath(databases_folder, real_name),
          databases_folder + real_name + std::string(kReservedFileExt),
          NameIndexPath(databases_folder, real_name)};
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

Result<DeleteOutcome> DeleteDatabase(const std::string& databases_folder, const UiText& texts,
                                     const DisplayFormat& fmt, const DatabaseChoice& choose) {
  DeleteOutcome outcome;
  bool registry_removed = false;
  Result<RegistryLoad> updated =
      UpdateDataBases(databases_folder, texts, fmt, [&](std::vector<TDatabaseEntry>& rows) -> Status {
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
        if (real_name.empty() || real_name.find(kPathDelim) != std::string::npos) {
          outcome.files_left.push_back(
              Error{"the RealName '" + real_name + "' cannot name index files; no file was removed"});
        } else {
          for (const std::string& path : DatabaseFilePaths(databases_folder, real_name))
            if (Status failed = RemoveFile(path)) outcome.files_left.push_back(*failed);
        }
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*chosen));
        RenumberRows(rows);
        outcome.rows = rows;
        if (!rows.empty()) return std::nullopt;
        // The last one: no registry at all rather than an empty one. Returning an error is how the
        // update is told to write nothing; the flag tells this error from a real one.
        if (Status failed = RemoveFile(databases_folder + std::string(kTreeFileName)))
          outcome.files_left.push_back(*failed);
        if (RemoveFile(databases_folder + std::string(kRegistryFileName)))
          return std::nullopt;  // write it empty
        registry_removed = true;
        return Error{"the registry was removed"};
      });
  if (!updated && !registry_removed) return updated.error();
  outcome.last = outcome.rows.empty();
  if (updated) outcome.rows = std::move(updated->rows);
  return outcome;
}

}  // namespace quelstor
