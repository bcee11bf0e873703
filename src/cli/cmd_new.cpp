/*
 * Creates a database from command-line options. The options are parsed into one struct and
 * checked, copied into a form, and the form is turned into a registry entry with the help of the
 * present disks. The registry update comes last, after every check, so a refused command adds no
 * row.
 */
#include <ctime>
#include <ostream>

#include "core/registry.h"
#include "core/registry_update.h"
#include "core/unix_time.h"
#include "database_options.h"
#include "indexing/database_form.h"
#include "qel.h"

namespace quelstor::cli {

namespace {
constexpr const char* kNewHelp =
    "Usage: qel new --title T --include DIR... [--exclude DIR...]\n"
    "               [--every N --unit minute|hour|day|month --start \"YYYY-MM-DD HH:MM:SS\"]\n"
    "               [--previews on|off] [--hashes on|off] [--on-connect off|AGE]\n"
    "\n"
    "Adds a database, checked and queued for the next indexing, and saves the registry. Prints the\n"
    "RealName that names its index files.\n"
    "  --title T        the database title (required)\n"
    "  --include DIR... folders to index, one value or several; the option may be repeated\n"
    "  --exclude DIR... folders to leave out (their exact path, letter case included)\n"
    "  --every N        a schedule: index again N units after each indexing\n"
    "  --unit U         minute, hour (default), day or month\n"
    "  --start MOMENT   the first scheduled moment (default: now)\n"
    "Without schedule options the database has no schedule.\n";
}  // namespace

int CmdNew(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kNewHelp << kSwitchOptionsHelp;
    return kExitOk;
  }
  DatabaseOptions opt;
  if (auto err = ParseDatabaseOptions(args, /*allow_name=*/false, opt)) return UsageError(ctx, "new", *err);
  if (!opt.title || opt.title->empty()) return UsageError(ctx, "new", "--title is required");
  // An option that is given but joins to an empty text counts as missing, as an empty title does.
  if (!opt.include || JoinMemo(*opt.include).empty()) return UsageError(ctx, "new", "--include is required");
  // The shared option parser lets --no-schedule through, so it has to be turned away here.
  if (opt.no_schedule) return UsageError(ctx, "new", "--no-schedule is for 'qel edit'");

  if (auto bad = CheckFolderValues(opt)) return UsageError(ctx, "new", *bad);

  // One reading of the clock serves both the form and the entry, so the two cannot disagree about
  // the moment.
  const int64_t now = NowUnixSeconds();
  DatabaseForm form = NewDatabaseForm(now);
  form.title = *opt.title;
  form.include_text = NormalizedMemo(ctx, *opt.include);
  if (opt.exclude) form.exclude_text = NormalizedMemo(ctx, *opt.exclude);
  ApplyScheduleOptions(opt, form);
  if (auto bad = ValidateFormText(form)) return UsageError(ctx, "new", bad->message);

  // The disks are asked for before the registry is locked; the row is numbered under the lock.
  auto inventory = SystemDiskInventory();
  // The 0 only fills the number's place until the update callback below sets Number.
  auto entry = NewDatabaseEntry(form, 0, now, *inventory, ctx.words);
  if (!entry) return Fail(ctx, entry.error().message);
  // The row and its options land together.
  DatabaseSwitches switches;
  ApplySwitchOptions(opt, switches);
  auto load = UpdateRegistryAndOptions(ctx.folders.databases, ctx.words,
                                       [&](std::vector<TDatabaseEntry>& rows, DatabaseOptionsTable& options) {
                                         // The size is read before the row is added, hence the +
                                         // 1: with three rows present the new one becomes "4".
                                         entry->Number = std::to_string(rows.size() + 1);
                                         rows.push_back(*entry);
                                         // Options are keyed by RealName, the key qel status looks
                                         // them up by, and not by the row's number.
                                         options.Set(entry->RealName, switches);
                                         return Status();
                                       });
  if (!load) return Fail(ctx, load.error().message);
  PrintRegistryWarnings(ctx, load->warnings);
  // Reached only after the update succeeded, so a script reading standard output gets no RealName
  // from a failed command.
  ctx.out << entry->RealName << "\n";
  return kExitOk;
}

}  // namespace quelstor::cli
