/*
 * Runs `qel delete`: refuses options and any argument count but one, then has DeleteDatabase
 * remove the row that FindDatabase picks. Index files that could not be removed come back in
 * files_left; each is named on stderr, and the exit status then reports failure although the
 * database is gone.
 */
#include <ostream>

#include "database_options.h"
#include "indexing/delete_database.h"
#include "qel.h"
#include "terminal_text.h"

namespace quelstor::cli {

namespace {
constexpr const char* kDeleteHelp =
    "Usage: qel delete NAME\n"
    "\n"
    "Removes a database as the Delete Database dialog's Ok does: its row in the registry and its index\n"
    "files (RealName.prt, .dbt, .dbp); the other rows are renumbered. Deleting the last database\n"
    "removes Databases.ini and tree.txt too. NAME is the title or the RealName; a title that several\n"
    "databases share is an error that lists them, and nothing is deleted. A file that cannot be\n"
    "removed is named on stderr (the database is gone from the registry all the same) and the exit\n"
    "status is 2.\n";
}  // namespace

int CmdDelete(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kDeleteHelp;
    return kExitOk;
  }
  // A lone "-" passes as a name, while "-x" is refused as an option.
  for (const auto& a : args)
    if (a.size() > 1 && a[0] == '-') return UsageError(ctx, "delete", "unexpected option '" + a + "'");
  if (args.size() != 1) return UsageError(ctx, "delete", "give exactly one database NAME");

  // The name is looked up inside the callback, on the rows DeleteDatabase passes in, so no row
  // index from an earlier read of the registry is used.
  auto deleted =
      DeleteDatabase(ctx.folders.databases, ctx.words,
                     [&](const std::vector<TDatabaseEntry>& rows) { return FindDatabase(rows, args[0]); });
  if (!deleted) return Fail(ctx, ForStream(ctx.err, deleted.error().message));
  if (deleted->files_left.empty()) return kExitOk;
  for (const Error& e : deleted->files_left)
    ctx.err << "qel: '" << ForStream(ctx.err, deleted->removed.NameDatabase)
            << "' is deleted, but a file remains: " << ForStream(ctx.err, e.message) << "\n";
  return kExitFailure;
}

}  // namespace quelstor::cli
