// The search run: one pass over the index files of a list of databases, handing every hit to a sink.
// The window's Search button and `qel search` both call RunSearch; neither owns a search rule.
//
// Contract, in the order things happen:
//  1. SearchCanStart says whether a click starts a run at all. The caller turns its controls into
//     SearchOptions and calls PrepareSearch once. It fails only for a size text that is not a 64-bit
//     integer; the error message is the one the user sees ("\"12x\" is an invalid integer"), and no
//     run starts. QueueSearchRows then marks the ticked rows "Queued".
//  2. RunSearch walks `rows` top to bottom. Unticked rows are not touched. A ticked row whose RealName
//     equals control.current_index_name() (the database an indexing run is writing) is skipped and
//     keeps its status. Every other ticked row goes "Searching" (02) -> "Finish" (04), or "Stopped"
//     (03) when the run stops inside it, or "Error: Path not Found" (06) when its index files cannot
//     be read (a database deleted meanwhile excepted, point 5); rows after a stop keep their status
//     ("Queued" when the caller queued them). Status words come from `shown`. After each change
//     control.row_changed(index) is called (may be empty).
//  3. Every 5000 item lines, counted across databases, control.pump() runs (the window passes
//     processEvents) and then control.stop_requested() is asked; true stops the run there. The same
//     check also runs when control.pump_interval_ms have passed since the last pump (0: lines only),
//     so a Stop acts in bounded time whatever the expression costs per line. The same
//     check also notices a database that became the current index name and leaves it (its row ends
//     "Finish"). With the content filter on, pump() also runs once before each content test.
//  4. Each hit goes to sink.FoundFields(), which by default builds the TFoundFile (cell texts as
//     the results grid shows them) and passes it to sink.Found(); returning false stops the run like
//     a Stop. At the end (finished, stopped or not) sink.End() is called once: FoundFileList sorts
//     there by ExtensionKey, stable, as the grid shows rows after a search.
//  5. A missing or unreadable index file, or one that is not a regular file (a FIFO, a device, a
//     link: never opened as such, so never waited on), does not end the run: the row gets the error
//     status above and SearchOutcome.errors names the file and the reason. The exception is a
//     database deleted since the caller took its rows: when an index file is missing and the
//     registry on disk, read under the same shared lock, no longer holds the RealName, the row is
//     skipped without an error, gets its status from before the run back, and is listed in
//     SearchOutcome.gone. Item lines without the record shape (or naming a folder number the folder
//     file lacks) are skipped and counted in `skipped_lines`.
//  6. A database with a name index that fits its pair (name_index_format.h) is read only where a hit
//     can be, when the query's terms hold literals of three bytes or more that the index narrows
//     to a small part of the item file: the same lines are tested the same way, so the hits and
//     their order are those of the whole read. The lines passed over still count for point 3. What
//     such a run checks of the files is what it reads: every folder line it reads, the last item
//     line and its folder, the tail of the folder file.
//  7. A run without event points (no pump, stop_requested or current_index_name) and without the
//     content filter reads a large item file on two cores, whole or the many blocks a name index
//     leaves of it: a second thread tests the lines of the second half while the caller's thread
//     tests the first; the second half's hits
//     wait until the first half's are handed out, so the sink sees the same hits in the same order
//     (and on the caller's thread). A sink that forks (FoundSink::Fork) gets the second half's hits
//     instead through its fork, filled on the second thread and joined after the first half's hits.
//     Everything else runs on the caller's thread.
// The item file is read into a reused buffer, the name index is mapped read-only, the folder file is
// read forward in blocks (index_reader.h). Both are safe because no writer rewrites these files in
// place: a file replaced meanwhile by another process is replaced by rename, and the run keeps
// reading the one it opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry.h"
#include "core/result.h"
#include "core/shown_text.h"
#include "search/compiled_query.h"
#include "search/content_test.h"
#include "search/found_file.h"
#include "search/index_reader.h"

namespace quelstor {

// What the Search tab's controls say when the run starts.
struct SearchOptions {
  std::string text;        // the search box; trimmed by PrepareSearch
  bool sensitive = false;  // "Sensitive"

  bool date_filter = false;  // "Date Select"
  int64_t first_date = 0;    // local wall-clock Unix seconds; only the day counts
  int64_t last_date = 0;     // swapped with first_date when earlier; both days included

  bool size_filter = false;                  // "Size Select"
  std::string size_min_text, size_max_text;  // digits; empty counts as "0"
  int size_min_unit = 1, size_max_unit = 1;  // 0 Bytes, 1 KB, 2 MB, 3 GB, 4 TB (shift by 10 x unit)

  bool content_filter = false;  // "Content" (its box is hidden in the window; qel has no option)
  std::string content_text;
  bool whole_words = false;   // "Whole Words Only"
  bool content_case = false;  // "Case Sensitive"
};

// The options checked and turned into numbers, and the query parsed; made once per run.
struct PreparedSearch {
  CompiledQuery query;
  bool date_filter = false;
  int64_t first_day = 0, last_day = 0;  // days since 1970-01-01, first_day <= last_day
  bool size_filter = false;
  int64_t min_bytes = 0, max_bytes = 0;  // min_bytes <= max_bytes
  bool content_filter = false;
  ContentQuery content;
  bool whole_words = false, content_case = false;
  bool use_name_index = true;  // false: read every item line even where a name index would narrow it
  // Cores for a whole read (point 7): 0 as the file's size says, 1 never split, 2 split any file of
  // two lines or more (tests). How the item file's bytes are read (benchmarks compare the ways).
  int scan_threads = 0;
  ItemAccess item_access = ItemAccess::kRead;
};

// Parses the size texts (error: "\"<text>\" is an invalid integer") and the expression.
Result<PreparedSearch> PrepareSearch(const SearchOptions& options);

// The fields of one hit as read from the index files. The views are valid only during the call.
struct FoundHit {
  std::string_view name, folder;  // folder path with its trailing delimiter
  char type = 'a';                // "a", "A", "f" or "F" (any other letter counts as a file)
  std::string_view size, modified, database;
  const ShownText* shown = nullptr;

  // The grid row of this hit, every cell text filled (MakeFoundFile).
  TFoundFile Make() const;
};

// Receives the hits. Returning false from Found / FoundFields stops the run.
class FoundSink {
 public:
  virtual ~FoundSink() = default;
  virtual bool Found(TFoundFile&& hit) = 0;
  // What the run calls for each hit. The default builds the row and passes it to Found(); a sink that
  // needs only a few fields (a printer of paths) overrides this and skips building the texts.
  virtual bool FoundFields(const FoundHit& hit) { return Found(hit.Make()); }
  virtual void End() {}

  // For a read split over two cores (point 7): a new, empty sink of the same kind that takes the
  // hits of the second half on the second thread, so they need not be held and handed over one by
  // one; nullptr (the default) when this sink takes hits only from the caller's thread. A sink that
  // forks must never stop the run (FoundFields always true), and its fork must share nothing with it
  // that either changes while both take hits.
  virtual std::unique_ptr<FoundSink> Fork() const { return nullptr; }
  // Puts the hits of `later`, made by this sink's Fork() and filled since, after every hit this
  // sink holds, as if they had come one by one; `later` may be left empty. Called on the caller's
  // thread once the second thread has ended.
  virtual void Join(FoundSink& later) { (void)later; }
};

// The usual sink: keeps every hit; End() puts them in the grid's after-search order.
class FoundFileList : public FoundSink {
 public:
  bool Found(TFoundFile&& hit) override;
  void End() override;
  std::vector<TFoundFile> rows;
};

// The event points of the run. Empty functions mean "nothing to do" / "never stop" / "no index run".
struct SearchControl {
  std::function<void()> pump;                         // every 5000 lines and once per content test
  std::function<bool()> stop_requested;               // asked right after each 5000-line pump
  std::function<std::string()> current_index_name;    // RealName an indexing run writes, or ""
  std::function<void(size_t row_index)> row_changed;  // a row's Status/TypeStatus changed
  int pump_interval_ms = 100;                         // also pump after this long; 0: by lines only
  std::function<int64_t()> clock_ms;                  // milliseconds, for tests; empty: steady clock
};

struct SearchError {
  size_t row_index = 0;
  std::string message;  // names the file and the reason
};

struct SearchOutcome {
  int32_t found = 0;          // hits passed to the sink
  int32_t elapsed_ms = 0;     // start of the run to its end, for " Time: "
  bool stopped = false;       // by stop_requested or by the sink
  int64_t skipped_lines = 0;  // item lines that were not records
  int32_t narrowed = 0;       // databases read only in part, through their name index
  std::vector<SearchError> errors;
  std::vector<size_t> gone;  // rows of databases deleted while the run went on (not searched, no error)
};

// Whether a click on Search starts a run: a search text that is not empty once trimmed and at least
// one ticked row. Otherwise the click only puts the button and the lamp back to rest.
bool SearchCanStart(std::string_view search_text, const std::vector<TSearchDatabaseRow>& rows);

// Before a run: ticked rows "Queued" (01), unticked rows without a status word.
void QueueSearchRows(std::vector<TSearchDatabaseRow>& rows, const ShownText& shown);

// Runs the search over the ticked rows of `rows` (see the contract above). `databases_folder` holds
// RealName.dbt and RealName.prt; `shown` words the rows' statuses and the hits' cells.
SearchOutcome RunSearch(const PreparedSearch& search, std::vector<TSearchDatabaseRow>& rows,
                        const std::string& databases_folder, const ShownText& shown,
                        const SearchControl& control, FoundSink& sink);

}  // namespace quelstor
