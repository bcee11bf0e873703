/*
 * Indexes the databases named on the command line, or the due ones when none is named. Names are
 * resolved to row indexes before the run, so one unknown name ends the command before anything is
 * indexed. During the run IndexingRun works through two hooks: pump redraws the ProgressLine from
 * the run's own progress, and stop_requested asks InterruptGuard whether to stop. The rows given
 * to the run are then passed with its report to PrintRunReport.
 */
#include <ostream>

#include "core/registry.h"
#include "database_options.h"
#include "indexing/indexing_run.h"
#include "shell/counter_texts.h"
#include "qel.h"
#include "run_report.h"
#include "terminal_text.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {
constexpr const char* kIndexHelp =
    "Usage: qel index [NAME...]\n"
    "\n"
    "Indexes the checked databases, or only the named ones (title or RealName), in registry order,\n"
    "and saves the registry after each. Prints one line per database, tab-separated: its title, status,\n"
    "item count and the duration of its last indexing. Ctrl-C stops the run: the database in progress\n"
    "keeps its previous index and shows \"Stopped\" (one never indexed keeps what was found so far).\n"
    "A database that another run is indexing at that moment is skipped (status \"Working ...\").\n"
    "Exit status 1 when a database ended in an error status (different disk, path not found) or was\n"
    "skipped, 2 when an index file or the registry could not be written.\n";

// A progress line on stderr, redrawn at most four times a second.
class ProgressLine {
 public:
  // Only references are kept, so ctx and run must outlive this object.
  ProgressLine(Context& ctx, const IndexingRun& run) : ctx_(ctx), run_(run) {}
  void Tick() {
    auto now = std::chrono::steady_clock::now();
    // A call less than 250 ms after the last drawing returns before any text is built, which keeps
    // frequent calls cheap.
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    auto c = PanelCaptionsOf(run_.Progress(), ctx_.words);
    // The title and the path walked are outside bytes, drawn on a terminal.
    std::string line = EscapeControls(c.database + " " + c.indexed + " " + c.time + " " + c.item);
    // Measured after escaping, which can lengthen the text. A line of 200 bytes keeps its first 72
    // and last 75: 72 + 3 + 75 = 150. The item comes last, so its end stays visible.
    if (line.size() > 150) line = line.substr(0, 72) + "..." + line.substr(line.size() - 75);
    ctx_.err << "\r\033[K" << line << std::flush;
    drawn_ = true;
  }
  void Clear() {
    // With no line drawn nothing is written, so a run without progress sends no escape codes to
    // stderr.
    if (drawn_) ctx_.err << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  Context& ctx_;
  const IndexingRun& run_;
  std::chrono::steady_clock::time_point last_{};
  bool drawn_ = false;
};

// One warning line per folder the walk could not list, the first ten, then the count. The database
// is still indexed (without those folders' contents), so the exit status does not change.
}  // namespace

int CmdIndex(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kIndexHelp;
    return kExitOk;
  }
  for (const auto& a : args)
    if (a.size() > 1 && a[0] == '-') return UsageError(ctx, "index", "unexpected option '" + a + "'");

  auto load = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!load) return Fail(ctx, ForStream(ctx.err, load.error().message));
  PrintRegistryWarnings(ctx, load->warnings);
  std::vector<TDatabaseEntry>& rows = load->rows;

  IndexRunOptions options;
  for (const auto& name : args) {
    auto row = FindDatabase(rows, name);
    if (!row) return Fail(ctx, ForStream(ctx.err, row.error().message));
    options.only_rows.push_back(*row);
  }
  // Named rows skip the test for due ones, so an unchecked database is not turned away when it is
  // named.
  if (options.only_rows.empty() && !HasDueRows(rows, false)) {
    ctx.err << "qel: no database is checked; nothing to index\n";
    return kExitOk;
  }

  auto inventory = SystemDiskInventory();
  IndexingRun run(ctx.folders, *inventory, ctx.words);
  ProgressLine progress(ctx, run);
  IndexRunHooks hooks;
  if (ctx.progress) hooks.pump = [&] { progress.Tick(); };
  hooks.stop_requested = &InterruptGuard::Interrupted;
  // Held only for its lifetime, which spans the run and the report.
  InterruptGuard guard;
  IndexRunReport report = run.Run(rows, options, hooks);
  // The progress line has to go before the report is printed, or the two could share a terminal
  // line.
  progress.Clear();

  return PrintRunReport(ctx, rows, report);
}

}  // namespace quelstor::cli
