/*
 * Picks rows of the registry, by name or all at once, and hands copies of them to ExportDatabases,
 * whose log goes to stderr. Arguments are checked before the registry is read, and every name must
 * resolve before the export starts, so a mistyped name writes no archive. The report then decides
 * the exit status.
 */
#include <algorithm>
#include <ostream>

#include "core/registry.h"
#include "database_options.h"
#include "qel.h"
#include "terminal_text.h"
#include "transfer/export_archive.h"
#include "transfer_log.h"

namespace quelstor::cli {

namespace {
constexpr const char* kExportHelp =
    "Usage: qel export [--with-previews] (--db NAME)... FILE.exp\n"
    "       qel export [--with-previews] --all FILE.exp\n"
    "\n"
    "Writes an export archive (a ZIP file) holding the named databases (title or RealName), or every\n"
    "database with --all, in registry order: their part of the registry and their index files. The\n"
    "archive is imported with 'qel import' or the window's Import, on this machine or another.\n"
    "--with-previews: the archive also carries the previews each database keeps of its pictures\n"
    "(off by default: the archive then holds only the registry part and the index files).\n"
    "The log lines go to stderr. An existing FILE is replaced. Exit status 1 when the archive was\n"
    "written without the index files of a database that had been indexed, 2 when it was not written.\n";
}  // namespace

int CmdExport(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kExportHelp;
    return kExitOk;
  }
  std::vector<std::string> names;
  std::vector<std::string> files;
  bool all = false;
  ExportChoices choices;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--all") {
      all = true;
    } else if (a == "--with-previews") {
      choices.with_previews = true;
    } else if (a == "--db") {
      // The next argument is taken as the name whatever it looks like, so "--db --all" asks for a
      // database called "--all".
      if (i + 1 >= args.size()) return UsageError(ctx, "export", "--db needs a database name");
      names.push_back(args[++i]);
    } else if (a.rfind("--db=", 0) == 0) {
      // The prefix "--db=" is 5 characters long, so "--db=Photos" gives "Photos".
      names.push_back(a.substr(5));
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError(ctx, "export", "unexpected option '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 1) return UsageError(ctx, "export", "give exactly one archive file");
  // Holds when both or neither are given: --all with a name compares true == true, and neither
  // compares false == false.
  if (all == !names.empty()) return UsageError(ctx, "export", "give either --db NAME... or --all");

  auto load = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!load) return Fail(ctx, ForStream(ctx.err, load.error().message));
  PrintRegistryWarnings(ctx, load->warnings);
  const std::vector<TDatabaseEntry>& rows = load->rows;
  std::vector<size_t> chosen;
  if (all) {
    for (size_t r = 0; r < rows.size(); ++r) chosen.push_back(r);
  } else {
    for (const std::string& name : names) {
      auto row = FindDatabase(rows, name);
      if (!row) return Fail(ctx, ForStream(ctx.err, row.error().message));
      chosen.push_back(*row);
    }
    // Puts the rows in registry order and drops repeats, as a title and a RealName may pick the
    // same row: 2, 0, 2 becomes 0, 2. std::unique removes only neighbouring repeats, so the sort
    // has to come first.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  }
  // Only --all on an empty registry ends here, since each name either adds a row or returns an
  // error.
  if (chosen.empty()) return Fail(ctx, "the registry holds no database to export");
  std::vector<TDatabaseEntry> subset;
  for (size_t r : chosen) subset.push_back(rows[r]);

  TransferLog log(ctx, /*stages=*/0);
  // The log names titles and files: outside bytes.
  TransferHooks hooks = log.Hooks();
  // The old callback is moved into the lambda before hooks.log is overwritten, so the new one
  // forwards to the old and does not call itself.
  hooks.log = [&ctx, to_log = std::move(hooks.log)](const std::string& line) {
    to_log(ForStream(ctx.err, line));
  };
  ExportReport report = ExportDatabases(ctx.folders, subset, files[0], ctx.texts, std::move(hooks), choices);
  log.Clear();
  if (!report.written) return kExitFailure;  // the log named the file and the reason
  return report.missing.empty() ? kExitOk : kExitNotFound;
}

}  // namespace quelstor::cli
