/*
 * Turns the options of `qel edit` into one change of a registry entry. The arguments are checked
 * first; the rest happens in the change callback, which fills a form from the stored entry, lays
 * the given options over it, validates it and applies it to the entry. The entry and its switches
 * are changed in the same callback, so both go through one UpdateRegistryAndOptions call.
 */
#include <optional>
#include <ostream>

#include "core/registry.h"
#include "core/registry_update.h"
#include "database_options.h"
#include "indexing/database_form.h"
#include "qel.h"

namespace quelstor::cli {

namespace {
constexpr const char* kEditHelp =
    "Usage: qel edit NAME [--title T] [--include DIR...] [--exclude [DIR...]]\n"
    "                [--every N] [--unit minute|hour|day|month] [--start \"YYYY-MM-DD HH:MM:SS\"]\n"
    "                [--no-schedule] [--previews on|off] [--hashes on|off] [--on-connect off|AGE]\n"
    "\n"
    "Changes a database as the Edit Database dialog does, and saves the registry. NAME is its title or\n"
    "its RealName. Options not given keep their value; --include and --exclude replace the whole list\n"
    "(--exclude with no folder empties it). Any schedule option turns the schedule on, --no-schedule\n"
    "turns it off. The disk identity is computed again only when the folder lists change (letter case\n"
    "aside); the index files stay in use until the next indexing. The last three options are kept\n"
    "beside the registry, not in Databases.ini.\n";
}  // namespace

int CmdEdit(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kEditHelp << kSwitchOptionsHelp;
    return kExitOk;
  }
  DatabaseOptions opt;
  if (auto err = ParseDatabaseOptions(args, /*allow_name=*/true, opt)) return UsageError(ctx, "edit", *err);
  if (opt.names.size() != 1) return UsageError(ctx, "edit", "give exactly one database NAME");
  if (opt.no_schedule && (opt.every || opt.unit || opt.start))
    return UsageError(ctx, "edit", "--no-schedule goes with no other schedule option");

  if (auto bad = CheckFolderValues(opt)) return UsageError(ctx, "edit", *bad);
  if (opt.title && HasControlCharacter(TrimBlanks(*opt.title)))
    return UsageError(ctx, "edit", "the title holds a line break or another control character");
  // An unset optional means the option was not given and the stored list stays; a set one replaces
  // the list even when its text is empty.
  std::optional<std::string> include, exclude;
  if (opt.include) include = NormalizedMemo(ctx, *opt.include);
  if (opt.exclude) exclude = NormalizedMemo(ctx, *opt.exclude);

  // The change is made on the registry as it is on disk, under its lock.
  auto inventory = SystemDiskInventory();
  // Set by the callback when the merged form is refused, so that the failure is reported as a
  // usage error. An unknown name or a failed edit leaves it false and goes to Fail.
  bool usage = false;
  auto change = [&](std::vector<TDatabaseEntry>& rows, DatabaseOptionsTable& options) -> Status {
    auto row = FindDatabase(rows, opt.names[0]);
    if (!row) return row.error();
    TDatabaseEntry& entry = rows[*row];
    DatabaseForm form = EditDatabaseForm(entry);
    if (opt.title) form.title = *opt.title;
    if (include) form.include_text = *include;
    if (exclude) form.exclude_text = *exclude;
    if (opt.no_schedule) form.scheduled = false;
    // This cannot clash with --no-schedule, which was refused above together with every, unit or
    // start.
    ApplyScheduleOptions(opt, form);
    // Checked after the merge, so a stored title or folder list counts when its option is absent.
    if (!CanConfirm(form)) {
      usage = true;
      return Error{"the title and the included folders cannot be empty"};
    }
    if (auto bad = ValidateFormText(form)) {
      usage = true;
      return bad;
    }
    // Copies, since entry goes into the same call to be edited and a reference would follow what
    // is written there.
    const std::string saved_include = entry.Include, saved_exclude = entry.Exclude;
    if (Status failed = ApplyDatabaseEdit(entry, form, saved_include, saved_exclude, *inventory, ctx.words))
      return failed;
    // Starts from the switches stored under RealName, so the options are laid over the present
    // values and not over defaults.
    DatabaseSwitches switches = options.Get(entry.RealName);
    ApplySwitchOptions(opt, switches);
    options.Set(entry.RealName, switches);
    return Status();
  };
  auto load = UpdateRegistryAndOptions(ctx.folders.databases, ctx.words, change);
  if (!load) return usage ? UsageError(ctx, "edit", load.error().message) : Fail(ctx, load.error().message);
  PrintRegistryWarnings(ctx, load->warnings);
  return kExitOk;
}

}  // namespace quelstor::cli
