// The indexing run: goes through the registry rows in their order and rebuilds the index files of
// every due database, records the result in its row and saves the registry after each one. The
// window's Index button and `qel index` both drive it; everything happens on the calling thread.
//
// Contract for a caller with an event loop (the window):
// - `rows` is the registry grid's own vector. Run() reads each row only when its turn comes, by index,
//   so check marks changed from inside `pump` count for the rows not reached yet. The caller must not
//   add, remove or reorder rows while Run() is under way (the dialogs that would are refused then).
// - `pump` is called once per folder, before the folder is listed, and once before each database.
//   The window runs its event loop there; its 250 ms timer reads Progress() and CurrentIndexName()
//   and shows Progress().working_status for the row in progress (the row itself is the run's until
//   `database_done`). Only Progress(), CurrentIndexName() and Running() may be called from inside `pump`;
//   Run() is not re-entrant (a second call while one is under way returns at once with `refused`).
// - `stop_requested` is tested right after every `pump`. Once it answers true, the walk unwinds
//   without writing more records and the remaining rows are skipped. The database in progress keeps
//   its previous index files and counts and gets "Stopped" (03); one that had no index yet keeps what
//   was written, also "Stopped". A stop seen in the pump before a database leaves that database as it
//   was. The window's Stop click therefore only raises its flag; Run() returns soon after with
//   `stopped` set.
// - Several processes share the databases folder. A database's new index is written to temporary
//   files and swapped in only once its walk completed; the swap and the row's new counts go into
//   Databases.ini together, under the registry lock, applied to the file as it is then (the row found
//   by RealName), so changes made meanwhile by others are kept. rows[row] then takes the file's fields,
//   keeping its check mark and status. How each database's run ended (its status code and the end)
//   is kept beside the registry in the same step (run_outcomes.h), for the other processes to show.
//   A database that another run is indexing is skipped
//   (`in_use`, status "Working ..."); one deleted during its walk stays deleted (`deleted`).
// - `database_started(row)` is called when a database's turn has come, after the stop test that
//   precedes it and before its disks are checked: the window shows the row working and the database's
//   name at once, even for a database done before its timer first ticks.
// - `database_done(row)` is called after a row's result is stored in rows[row] and in the registry;
//   the window repaints and rebuilds its "databases to search" grid there.
// - Errors never stop the run: an index file that cannot be created or written, or a registry that
//   cannot be saved, is reported in the returned IndexRunReport and the run goes on. The old index
//   of such a database stays as it was.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_folders.h"
#include "core/database_entry.h"
#include "core/result.h"
#include "core/shown_text.h"
#include "indexing/disk_inventory.h"
#include "indexing/side_files.h"

namespace quelstor {

struct IndexRunHooks {
  std::function<void()> pump;                        // let the event loop run; may be empty
  std::function<bool()> stop_requested;              // the user's Stop; may be empty (never stops)
  std::function<void(size_t row)> database_started;  // may be empty
  std::function<void(size_t row)> database_done;     // may be empty
};

struct IndexRunOptions {
  // Raised when the schedule check starts the run: the due rows are those whose SheduledRun is "True"
  // (whatever their check marks) and finished rows get "Scheduled Completed".
  bool scheduled = false;
  // When not empty, exactly these rows are due (qel index NAME...), processed in grid order, whatever
  // their check marks.
  std::vector<size_t> only_rows;
};

// What became of one due database.
struct DatabaseOutcome {
  size_t row = 0;
  // Code stored in the row: "03" (stopped), "05", "06", "07" or "08"; "09" when `in_use`; empty after
  // a write error or when the database was deleted meanwhile.
  std::string type_status;
  bool in_use = false;   // another run was indexing this database: it was skipped, nothing changed
  bool deleted = false;  // the database left the registry during its walk: its new index was dropped
  int64_t items = 0;     // item records written
  int32_t milliseconds = 0;
  Status error;  // the index files could not be created or written: which file and why
  // Folders the walk could not open or list (their contents are missing), the first few by path.
  int64_t unlistable = 0;
  std::vector<std::string> unlistable_folders;
  // Side files (content hashes, previews) that could not be made: the pair went in without them.
  std::vector<Error> side_errors;
};

struct IndexRunReport {
  bool refused = false;  // a run was already under way; nothing was done
  bool stopped = false;  // the user stopped the run
  std::vector<DatabaseOutcome> databases;
  std::vector<Error> registry_errors;  // Databases.ini could not be saved (the rows are still updated)
};

// What the progress display shows, read from the window's timer while a run is under way.
struct IndexProgress {
  bool running = false;
  size_t row = 0;              // the database row in progress (valid when running)
  std::string database_title;  // its NameDatabase, for " Database: "
  int64_t items = 0;           // item counter, for " Indexed: "
  std::string current_item;    // full path of the entry recorded last, for " Item: "
  int64_t elapsed_ms = 0;      // since the start of this database, for " Time: "
  // The status the row in progress shows: "09" ("Working ...") or, in a scheduled run, "10".
  std::string_view working_status;
};

// The Index click's own test: is there anything a run would do (a checked row, or a scheduled run)?
bool HasDueRows(const std::vector<TDatabaseEntry>& rows, bool scheduled);

class IndexFileWriter;
class IndexMachine;

class IndexingRun {
 public:
  // `inventory` and `shown` must outlive the object; `folders.databases` receives the index
  // files and Databases.ini.
  IndexingRun(AppFolders folders, const DiskInventory& inventory, const ShownText& shown);
  ~IndexingRun();
  IndexingRun(const IndexingRun&) = delete;
  IndexingRun& operator=(const IndexingRun&) = delete;

  IndexRunReport Run(std::vector<TDatabaseEntry>& rows, const IndexRunOptions& options,
                     const IndexRunHooks& hooks);

  bool Running() const { return running_; }
  IndexProgress Progress() const;
  // RealName of the database whose index files are open for writing, empty otherwise: a search
  // started from inside `pump` skips that database.
  const std::string& CurrentIndexName() const { return current_index_name_; }

 private:
  DatabaseOutcome ProcessRow(std::vector<TDatabaseEntry>& rows, size_t row, const IndexRunOptions& options,
                             const IndexRunHooks& hooks, bool& stopped, std::vector<Error>& registry_errors);
  // The steps of ProcessRow.
  // Whether the row may be indexed now: its disks and included folders are there and its RealName
  // can name files. When not, `outcome` says why (an error, or a status code for the row).
  bool CheckRow(const TDatabaseEntry& row, const std::vector<std::string>& include, DatabaseOutcome& outcome);
  // A database left as it was: only its next scheduled moment moves on and is recorded.
  // `code` is the outcome kept for every process to read (run_outcomes.h); empty: none to keep.
  void RecordNextRunOnly(std::vector<TDatabaseEntry>& rows, size_t index, std::string_view code,
                         std::vector<Error>& registry_errors);
  // Walks the included folders into the writer's temporaries and finishes them; the first write error.
  Status WritePair(const TDatabaseEntry& row, const std::vector<std::string>& include,
                   const IndexRunHooks& hooks, IndexFileWriter& writer, DatabaseOutcome& outcome,
                   int64_t& items, bool& stopped);
  // Puts the finished pair in place with the row's new counts, status and next run, in one swap; a
  // failed swap or a database deleted meanwhile drops the pair and leaves the row as it was.
  // `side` are the side files made for the pair (they go in with it) and the side files to remove.
  void RecordWalk(std::vector<TDatabaseEntry>& rows, size_t index, IndexFileWriter& writer,
                  SidePassesResult& side, DatabaseOutcome& outcome);
  Status Record(std::vector<TDatabaseEntry>& rows, size_t index, bool whole_result, IndexFileWriter* pair,
                std::string_view code, bool& deleted, SidePassesResult* side = nullptr);

  AppFolders folders_;
  const DiskInventory& inventory_;
  const ShownText& shown_;

  bool running_ = false;
  bool scheduled_ = false;
  size_t current_row_ = 0;
  std::string current_title_;
  std::string current_index_name_;
  std::chrono::steady_clock::time_point row_start_{};
  const IndexMachine* machine_ = nullptr;  // the scanner of the database being written, for its counters
};

}  // namespace quelstor
