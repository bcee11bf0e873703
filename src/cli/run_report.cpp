/*
 * Turns the result of an indexing run into output lines and an exit status, and lets Ctrl-C ask
 * for a stop. The report loop keeps one status that only gets worse from one database to the next.
 * The guard and the signal handler share one process-wide flag, which Interrupted reads.
 */
#include "run_report.h"

#include <csignal>
#include <ostream>

#include "terminal_text.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {

void PrintUnlistable(Context& ctx, const std::string& title, const DatabaseOutcome& o) {
  // Caps the paths, not the count: with 25 recorded folders, ten paths are followed by "25 folders
  // could not be listed".
  constexpr size_t kShown = 10;
  if (o.unlistable == 0) return;
  for (size_t i = 0; i < o.unlistable_folders.size() && i < kShown; ++i)
    ctx.err << "qel: " << title << ": cannot list " << ForStream(ctx.err, o.unlistable_folders[i]) << "\n";
  ctx.err << "qel: " << title << ": " << o.unlistable << (o.unlistable == 1 ? " folder" : " folders")
          << " could not be listed; their contents are not in the index\n";
}

}  // namespace

int PrintRunReport(Context& ctx, const std::vector<TDatabaseEntry>& rows, const IndexRunReport& report) {
  int rc = kExitOk;
  for (const DatabaseOutcome& o : report.databases) {
    // An outcome names its database by position in `rows`; one past the end gets no line.
    if (o.row >= rows.size()) continue;
    const TDatabaseEntry& row = rows[o.row];
    // On a terminal the title's control bytes are escaped; tab, CR, LF and backslash come out as
    // TsvEscape writes them either way.
    ctx.out << (IsTerminal(ctx.out) ? EscapeControls(row.NameDatabase) : TsvEscape(row.NameDatabase)) << '\t'
            << row.Status << '\t' << row.TotalItems << '\t' << row.TimeIndex << '\n';
    const std::string title = ForStream(ctx.err, row.NameDatabase);
    PrintUnlistable(ctx, title, o);
    if (o.error) {
      ctx.err << "qel: " << title << ": " << ForStream(ctx.err, o.error->message) << "\n";
      rc = kExitFailure;
    } else if (o.in_use) {
      ctx.err << "qel: " << title << ": being indexed by another run; skipped\n";
      // Set only over kExitOk, so a failure from an earlier database is not lowered to 1.
      if (rc == kExitOk) rc = kExitNotFound;
    } else if (o.deleted) {
      ctx.err << "qel: " << title << ": deleted while it was being indexed; its new index was dropped\n";
    } else if (o.type_status == status_code::kDifferentDisk || o.type_status == status_code::kPathNotFound) {
      if (rc == kExitOk) rc = kExitNotFound;
    }
  }
  for (const Error& e : report.registry_errors) {
    ctx.err << "qel: " << ForStream(ctx.err, e.message) << "\n";
    rc = kExitFailure;
  }
  if (report.stopped) ctx.err << "qel: stopped\n";
  return rc;
}

namespace {
// The one thing the handler touches: a volatile sig_atomic_t may be written from a signal handler.
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int) {
  g_interrupted = 1;
}
}  // namespace

InterruptGuard::InterruptGuard() {
  // Cleared before the handler is installed: an earlier guard's Ctrl-C is forgotten, and one
  // arriving just after installation is not wiped.
  g_interrupted = 0;
  previous_ = std::signal(SIGINT, OnInterrupt);
}

InterruptGuard::~InterruptGuard() {
  std::signal(SIGINT, previous_);
}

bool InterruptGuard::Interrupted() {
  return g_interrupted != 0;
}

}  // namespace quelstor::cli
