/*
 * Takes exactly one archive argument, runs ImportArchive with a log that goes to stderr, and
 * prints the added databases. Apart from the help text, stdout holds only that list, so its lines
 * can be read without filtering out the log.
 */
#include <ostream>

#include "qel.h"
#include "terminal_text.h"
#include "transfer/import_archive.h"
#include "transfer_log.h"

namespace quelstor::cli {

namespace {
constexpr const char* kImportHelp =
    "Usage: qel import FILE.exp\n"
    "\n"
    "Adds the databases of an export archive (of this version or of the older v5 generation) as new,\n"
    "unchecked rows at the end of the registry and moves their index files into the databases folder;\n"
    "index files of the same name are replaced (those of a v5 archive are kept). The log lines go to\n"
    "stderr. Prints the RealName and title of each added database on stdout, tab-separated. Nothing\n"
    "is added when the archive is damaged or refused (exit status 2).\n";
}  // namespace

int CmdImport(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kImportHelp;
    return kExitOk;
  }
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (a.size() > 1 && a[0] == '-') return UsageError(ctx, "import", "unexpected option '" + a + "'");
    files.push_back(a);
  }
  if (files.size() != 1) return UsageError(ctx, "import", "give exactly one archive file");

  TransferLog log(ctx, /*stages=*/7);
  // The log names titles and files of the archive: outside bytes.
  TransferHooks hooks = log.Hooks();
  // The capture takes over the old callback, which therefore lives on after hooks.log is replaced;
  // each line passes through ForStream on its way to it.
  hooks.log = [&ctx, to_log = std::move(hooks.log)](const std::string& line) {
    to_log(ForStream(ctx.err, line));
  };
  ImportReport report = ImportArchive(ctx.folders, files[0], ctx.words, std::move(hooks));
  log.Clear();
  // A failed import prints nothing on stdout, so a caller has to look at the exit status and not
  // at an empty list.
  if (!report.imported) return kExitFailure;  // the log named the fault
  for (const TDatabaseEntry& e : report.added)
    ctx.out << ForStream(ctx.out, e.RealName) << '\t' << ForStream(ctx.out, e.NameDatabase) << '\n';
  return kExitOk;
}

}  // namespace quelstor::cli
