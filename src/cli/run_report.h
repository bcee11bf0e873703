// How qel reports an indexing run: one line per database it processed, errors on stderr, and the exit
// status the run deserves.
#pragma once

#include <vector>

#include "core/database_entry.h"
#include "indexing/indexing_run.h"
#include "qel.h"

namespace quelstor::cli {

// Prints "title<TAB>status<TAB>items<TAB>duration" per processed database and the errors of the run.
// Folders that could not be listed, a database skipped because another run has it, and one deleted
// during its walk are said on stderr. Returns 0, 1 when a database ended in an error status or was
// skipped, 2 when a file could not be written. Titles, paths and messages going to a terminal have
// their control bytes escaped (terminal_text.h).
int PrintRunReport(Context& ctx, const std::vector<TDatabaseEntry>& rows, const IndexRunReport& report);

// Ctrl-C asks the indexing run to stop (the database in progress keeps its previous index) for as
// long as this object lives; the previous handler comes back after it. `Interrupted` is the run's stop
// test. One at a time per process.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  static bool Interrupted();

 private:
  void (*previous_)(int);
};

}  // namespace quelstor::cli
