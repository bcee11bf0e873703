/*
 * Makes one schedule check and exits. Due databases are claimed first, and the run then works on
 * the rows that came with that claim; when nothing is due, the command ends before any disk is
 * asked for. The run's report is printed last and supplies the exit status.
 */
#include <ostream>

#include "core/unix_time.h"
#include "database_options.h"
#include "indexing/indexing_run.h"
#include "indexing/schedule_check.h"
#include "qel.h"
#include "run_report.h"

namespace quelstor::cli {

namespace {
constexpr const char* kScheduledHelp =
    "Usage: qel scheduled\n"
    "\n"
    "One schedule check, the one the window makes every five seconds: indexes every database whose\n"
    "scheduled moment has passed, whatever its check mark, prints one line per database as 'qel index'\n"
    "does, and exits. Prints nothing when none is due. Each indexed database is next due one interval\n"
    "after the end of its indexing; missed intervals are not made up. Safe beside an open window on the\n"
    "same program folder: a due database is taken by one of them only. Meant for cron or a systemd user\n"
    "timer (see the README). A schedule that cannot work (a start or interval that is not a number) is\n"
    "named on stderr and skipped. Exit status 0 when nothing was due or every due database completed,\n"
    "1 when one ended in an error status, 2 on a failure.\n";

}  // namespace

int CmdScheduled(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kScheduledHelp;
    return kExitOk;
  }
  if (!args.empty()) return UsageError(ctx, "scheduled", "unexpected argument '" + args[0] + "'");

  auto claim = ClaimDueDatabases(ctx.folders.databases, NowUnixSeconds(), ctx.words);
  if (!claim) return Fail(ctx, claim.error().message);
  PrintRegistryWarnings(ctx, claim->warnings);
  // Printed before the early return, so a broken schedule is named even when nothing is due. It
  // does not change the exit status.
  for (const std::string& p : claim->problems) ctx.err << "qel: schedule skipped: " << p << "\n";
  if (claim->due.empty()) return kExitOk;

  auto inventory = SystemDiskInventory();
  IndexingRun run(ctx.folders, *inventory, ctx.words);
  IndexRunOptions options;
  // claim->due only decides whether to run at all; the run itself gets claim->rows and this flag.
  options.scheduled = true;
  IndexRunHooks hooks;
  hooks.stop_requested = &InterruptGuard::Interrupted;
  IndexRunReport report;
  {
    // The guard lives just for the run, and the report is declared outside the block so that it
    // outlasts the guard and can be printed.
    InterruptGuard ctrl_c;
    report = run.Run(claim->rows, options, hooks);
  }
  return PrintRunReport(ctx, claim->rows, report);
}

}  // namespace quelstor::cli
