// Read-modify-write of Databases.ini for every process that shares a program folder (the window, a
// second window, qel, qel scheduled from cron). A change is always applied to the registry as it is
// on disk at that moment, never to a copy held in memory since some earlier load, so that nobody's
// databases, counts or schedules are lost.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/database_entry.h"
#include "core/shown_text.h"
#include "core/registry.h"
#include "core/result.h"

namespace quelstor {

// Takes the registry lock (RegistryLock, exclusive), reads Databases.ini from `databases_folder`,
// hands its rows to `change` and writes the result in one step, then lets the lock go. When `change`
// returns an error nothing is written and that error is returned. On success the registry as written
// comes back (rows, search rows, and the warnings about a damaged file that was read), so that a
// window can show it. `change` runs with the lock held: it must not wait for a user.
using RegistryChange = std::function<Status(std::vector<TDatabaseEntry>& rows)>;
Result<RegistryLoad> UpdateDataBases(const std::string& databases_folder, const ShownText& shown, const RegistryChange& change);

// A registry change that also puts files in place or removes them (an import lands index pairs, a
// delete removes them). `files` are finished temporaries, each beside its target in the databases
// folder; `removals` plain names of files there. `remove_registry` removes Databases.ini (with the
// removals) instead of rewriting it: no database left.
struct CatalogueFileChanges {
  std::vector<TemporaryFile> files;
  std::vector<std::string> removals;
  bool remove_registry = false;
};
using RegistryFileChange =
    std::function<Status(std::vector<TDatabaseEntry>& rows, CatalogueFileChanges& changes)>;

// As UpdateDataBases, with the files of `changes` and the new Databases.ini landed in one journal swap
// (pair_swap.h): a kill, a full disk or a failed rename leaves the registry and the files all as
// before or all as after. When `change` fails, its temporaries are discarded and nothing changes.
Result<RegistryLoad> UpdateCatalogue(const std::string& databases_folder, const ShownText& shown, const RegistryFileChange& change);

// The row of `rows` whose RealName is `real_name` (the first when several share it), or -1.
long FindByRealName(const std::vector<TDatabaseEntry>& rows, const std::string& real_name);

// The registry as a window shows it after it (or anyone) changed the file: the rows of `disk`, in the
// window's order for the databases the window already had (matched by RealName, the k-th row of a
// RealName with the k-th) and in the file's order after them for databases new to the window. Rows the
// file no longer holds are gone. A row the window had keeps its check mark, its status and its
// SheduledRun; a new row keeps what loading gave it. Rows are numbered anew only where they are new.
std::vector<TDatabaseEntry> MergeWindowRows(const std::vector<TDatabaseEntry>& window,
                                            std::vector<TDatabaseEntry> disk);

// A window's save of its grid onto the file as it is now: `base` is what the window last read or
// wrote, `window` its rows now, `disk` the file's rows now. Rows are matched by RealName (the k-th row
// of a RealName with the k-th). A stored field the window changed since `base` takes the window's
// value; any other keeps the file's, so that what another process wrote meanwhile stays. The check
// marks are the window's. Rows the window added are kept, rows it removed are removed, rows another
// process added follow in the file's order, rows another process deleted stay deleted. The order is
// the window's.
std::vector<TDatabaseEntry> ApplyWindowChanges(const std::vector<TDatabaseEntry>& base,
                                               const std::vector<TDatabaseEntry>& window,
                                               std::vector<TDatabaseEntry> disk);

// The fields of a row that belong to the window showing it and not to Databases.ini: its number in
// the grid, its check mark, its shown status and status code, and the scheduled-run mark. Copies
// them from `window` onto `row`, a row freshly read from the file, so the file's values do not
// overwrite what the window shows.
void KeepWindowFields(const TDatabaseEntry& window, TDatabaseEntry& row);

// The fields the Edit dialog (and qel edit) changes: title, both folder lists with their shown forms,
// the schedule fields and ID. Everything else of `to` (counts, times, RealName) stays.
void CopyEditedFields(const TDatabaseEntry& from, TDatabaseEntry& to);

// The fields an indexing run records for a database: counts, sizes, times, status and the next
// scheduled moment.
void CopyIndexResult(const TDatabaseEntry& from, TDatabaseEntry& to);

}  // namespace quelstor
