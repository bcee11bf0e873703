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

}  // namespace quelstor::cli
