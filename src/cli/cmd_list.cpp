#include <ostream>

#include "core/registry.h"
#include "core/run_outcomes.h"
#include "core/unix_time.h"
#include "indexing/schedule_validity.h"
#include "qel.h"
#include "terminal_text.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {
constexpr const char* kListHelp =
    "Usage: qel list [--format table|tsv]\n"
    "\n"
    "Shows the registry of databases, in the order of Databases.ini.\n"
    "  --format table  the columns the Index Menu grid shows, aligned (default)\n"
    "  --format tsv    one line per database: the check state (True/False), then the 24 fields\n"
    "                  of the database entry, tab-separated, no header; tab, CR, LF and backslash\n"
    "                  inside a field are written as \\t, \\r, \\n and \\\\\n"
    "\n"
    "Status is how the last indexing of a database ended (Completed, Stopped, an error), whichever\n"
    "process ran it; a checked database with no run on record shows Queued.\n"
    "\n"
    "A database whose schedule can never run (or runs again at every check) is named on\n"
    "stderr, in both formats; stdout keeps its columns.\n";

// The grid columns a user sees, by grid column index (field index + 1), with their caption keys.
struct ShownColumn {
  int column;
  const char* key;
};
constexpr ShownColumn kShown[] = {{2, "vCap1100"},  {3, "vCap1110"}, {4, "vCap1120"}, {5, "vCap1130"},
                                  {6, "vCap1140"},  {7, "vCap1150"}, {8, "vCap1160"}, {9, "vCap1170"},
                                  {10, "vCap1180"}, {20, "vCap1190"}};
}  // namespace

int CmdList(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kListHelp;
    return kExitOk;
  }
  std::string format = "table";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format" && i + 1 < args.size()) {
      format = args[++i];
    } else if (args[i].rfind("--format=", 0) == 0) {
      format = args[i].substr(9);
    } else {
      return UsageError(ctx, "list", "unexpected argument '" + args[i] + "'");
    }
  }
  if (format != "table" && format != "tsv") return UsageError(ctx, "list", "unknown format '" + format + "'");

  auto load = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!load) return Fail(ctx, ForStream(ctx.err, load.error().message));
  // Status says how the last run of a database ended, whichever process ran it, as the window shows
  // it; "Queued" is left only on a checked database with no run on record.
  ApplyRunOutcomes(load->rows, ReadRunOutcomes(ctx.folders.databases), ctx.words);
  for (const auto& w : load->warnings)
    ctx.err << "qel: " << ForStream(ctx.err, ctx.folders.databases)
            << "Databases.ini: " << ForStream(ctx.err, w) << "\n";

  // The schedule check skips such a database in silence; stdout's columns stay as they are.
  const int64_t now = NowUnixSeconds();
  for (const auto& row : load->rows)
    if (const std::string note = StoredScheduleNote(row, now); !note.empty())
      ctx.err << "qel: '" << ForStream(ctx.err, row.NameDatabase) << "': " << note << "\n";

  if (format == "tsv") {
    for (const auto& row : load->rows) {
      ctx.out << (row.Checked ? "True" : "False");
      for (int k = 0; k < TDatabaseEntry::kFieldCount; ++k) ctx.out << '\t' << TsvEscape(row.Field(k));
      ctx.out << '\n';
    }
    return kExitOk;
  }
  std::vector<std::vector<std::string>> table;
  std::vector<std::string> header{"✓"};
  for (const auto& c : kShown) header.push_back(ctx.texts.Text(c.key));
  table.push_back(std::move(header));
  // The table is for reading: its cells' control bytes are escaped on a terminal (tsv keeps them).
  const bool terminal = IsTerminal(ctx.out);
  for (const auto& row : load->rows) {
    std::vector<std::string> line{row.Checked ? "[x]" : "[ ]"};
    for (const auto& c : kShown)
      line.push_back(terminal ? EscapeControls(row.Field(c.column - 1)) : row.Field(c.column - 1));
    table.push_back(std::move(line));
  }
  PrintAligned(ctx.out, table);
  return kExitOk;
}

}  // namespace quelstor::cli
