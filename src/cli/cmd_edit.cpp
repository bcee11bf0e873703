#include <ostream>

#include "core/registry.h"
#include "database_options.h"
#include "indexing/database_form.h"
#include "qel.h"

namespace quelstor::cli {

namespace {
constexpr const char* kEditHelp =
    "Usage: qel edit NAME [--title T] [--include DIR...] [--exclude [DIR...]]\n"
    "                [--every N] [--unit minute|hour|day|month] [--start \"YYYY-MM-DD HH:MM:SS\"]\n"
    "                [--no-schedule]\n"
    "\n"
    "Changes a database as the Edit Database dialog does, and saves the registry. NAME is its title or\n"
    "its RealName. Options not given keep their value; --include and --exclude replace the whole list\n"
    "(--exclude with no folder empties it). Any schedule option turns the schedule on, --no-schedule\n"
    "turns it off. The disk identity is computed again only when the folder lists change (letter case\n"
    "aside); the index files stay in use until the next indexing.\n";
}  // namespace

int CmdEdit(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kEditHelp;
    return kExitOk;
  }
  DatabaseOptions opt;
  if (auto err = ParseDatabaseOptions(args, /*allow_name=*/true, opt)) return UsageError(ctx, "edit", *err);
  if (opt.names.size() != 1) return UsageError(ctx, "edit", "give exactly one database NAME");
  if (opt.no_schedule && (opt.every || opt.unit || opt.start))
    return UsageError(ctx, "edit", "--no-schedule goes with no other schedule option");

  auto load = ReadDataBases(ctx.folders.databases, ctx.texts, ctx.format);
  if (!load) return Fail(ctx, load.error().message);
  PrintRegistryWarnings(ctx, load->warnings);
  auto row = FindDatabase(load->rows, opt.names[0]);
  if (!row) return Fail(ctx, row.error().message);
  TDatabaseEntry& entry = load->rows[*row];

  DatabaseForm form = EditDatabaseForm(entry, ctx.texts);
  if (opt.title) form.title = *opt.title;
  if (opt.include) form.include_text = JoinMemo(*opt.include);
  if (opt.exclude) form.exclude_text = JoinMemo(*opt.exclude);
  if (opt.no_schedule) form.scheduled = false;
  ApplyScheduleOptions(opt, form);
  if (!CanConfirm(form)) return UsageError(ctx, "edit", "the title and the included folders cannot be empty");

  auto inventory = SystemDiskInventory();
  const std::string saved_include = entry.Include, saved_exclude = entry.Exclude;
  if (auto err = ApplyDatabaseEdit(entry, form, saved_include, saved_exclude, *inventory, ctx.texts))
    return Fail(ctx, err->message);
  if (auto err = WriteDataBases(ctx.folders.databases, load->rows)) return Fail(ctx, err->message);
  return kExitOk;
}

}  // namespace quelstor::cli
