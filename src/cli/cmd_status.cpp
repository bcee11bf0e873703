/*
 * Prints one line per database by joining four sources: the registry rows, the recorded run
 * outcomes, the disks present now and the options file. The registry sets the order, outcomes and
 * options are looked up by RealName, and the connection comes from the row's ID. Each line is
 * built once as eight text fields and then printed either as TSV or as an aligned table.
 */
#include <algorithm>
#include <ctime>
#include <ostream>

#include "core/database_options_file.h"
#include "core/registry.h"
#include "core/run_outcomes.h"
#include "database_options.h"
#include "indexing/connected_state.h"
#include "indexing/disk_inventory.h"
#include "qel.h"
#include "terminal_text.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {
constexpr const char* kStatusHelp =
    "Usage: qel status [--format table|tsv] [NAME...]\n"
    "\n"
    "One line per database (all, or the named ones), in registry order: its title, RealName, whether\n"
    "its disk is connected now (yes, no, or unknown for folders on a disk without an identity), the\n"
    "outcome of its last run and when that run ended (empty before any), then its options\n"
    "previews=on|off, hashes=on|off and on-connect=off|AGE.\n"
    "  --format table  aligned columns under a header (default)\n"
    "  --format tsv    the eight fields tab-separated, no header; tab, CR, LF and backslash inside\n"
    "                  a field are written as \\t, \\r, \\n and \\\\\n";

// A real instant as local ISO 8601 with its UTC offset: "2026-05-04T18:30:00+02:00".
std::string IsoInstant(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // A moment that cannot be expressed as a calendar date gives an empty text, which the caller
  // prints as an empty field.
  if (!localtime_r(&t, &tm)) return {};
  char buf[40];
  if (std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm) == 0) return {};
  std::string text = buf;
  if (text.size() > 2) text.insert(text.size() - 2, ":");  // +0200 -> +02:00
  return text;
}

}  // namespace

int CmdStatus(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kStatusHelp;
    return kExitOk;
  }
  std::string format = "table";
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    // A "--format" with nothing after it fails this test and is reported below as an unexpected
    // option.
    if (args[i] == "--format" && i + 1 < args.size()) {
      format = args[++i];
    } else if (args[i].rfind("--format=", 0) == 0) {
      format = args[i].substr(9);
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError(ctx, "status", "unexpected option '" + args[i] + "'");
    } else {
      names.push_back(args[i]);
    }
  }
  if (format != "table" && format != "tsv")
    return UsageError(ctx, "status", "unknown format '" + format + "'");

  auto load = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!load) return Fail(ctx, ForStream(ctx.err, load.error().message));
  PrintRegistryWarnings(ctx, load->warnings);
  // The outcome word of the last run, whichever process ran it, as the window shows it.
  const RunOutcomes outcomes = ReadRunOutcomes(ctx.folders.databases);
  std::vector<TDatabaseEntry> rows = load->rows;
  // The loaded Status is dropped before the recorded outcomes are applied, so text from the
  // registry cannot pass for the outcome of a run.
  for (auto& row : rows) row.Status.clear();
  ApplyRunOutcomes(rows, outcomes, ctx.words);
  // Names only set flags here. The lines therefore stay in registry order, and a database named
  // twice, or by both title and RealName, is printed once.
  std::vector<bool> shown(rows.size(), names.empty());
  for (const std::string& name : names) {
    auto row = FindDatabase(rows, name);
    // One unknown name ends the command before any line has been printed.
    if (!row) return Fail(ctx, ForStream(ctx.err, row.error().message));
    shown[*row] = true;
  }

  // The disks are read once for every line; without them every line is "unknown".
  std::vector<LogicalDisk> disks;
  // Kept apart from the list because an empty list could also be a successful read. A failed read
  // is reported, and the remaining columns are still printed.
  bool disks_known = true;
  if (auto read = SystemDiskInventory()->Disks()) {
    disks = std::move(*read);
  } else {
    disks_known = false;
    ctx.err << "qel: " << ForStream(ctx.err, read.error().message) << "\n";
  }
  const DatabaseOptionsTable options = ReadOptionsFile(ctx.folders.databases);

  std::vector<std::vector<std::string>> lines;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!shown[i]) continue;
    const TDatabaseEntry& row = rows[i];
    const DatabaseSwitches sw = options.Get(row.RealName);
    const DiskConnection connected = disks_known ? ConnectionOf(row.ID, disks) : DiskConnection::kUnknown;
    auto outcome = outcomes.find(row.RealName);
    const std::string ended = outcome == outcomes.end() ? std::string() : IsoInstant(outcome->second.end);
    // The field order has to match the table header below, and TSV readers depend on it because
    // that format has no header.
    lines.push_back({row.NameDatabase, row.RealName, std::string(ConnectionWord(connected)), row.Status,
                     ended, sw.PreviewsField(), sw.HashesField(), sw.OnConnectField()});
  }

  if (format == "tsv") {
    for (const auto& line : lines) {
      // The separator goes before each field except the first, so no line ends in a tab.
      for (size_t k = 0; k < line.size(); ++k) ctx.out << (k ? "\t" : "") << TsvEscape(line[k]);
      ctx.out << '\n';
    }
    return kExitOk;
  }
  const bool terminal = IsTerminal(ctx.out);
  std::vector<std::vector<std::string>> table{
      {"Title", "RealName", "Connected", "Last run", "Ended", "Previews", "Hashes", "On connect"}};
  for (auto& line : lines) {
    // Titles are escaped only for a terminal, where control characters would act on the screen;
    // piped output keeps them as stored. This must come before the move below, which empties the
    // line.
    if (terminal) line[0] = EscapeControls(line[0]);
    table.push_back(std::move(line));
  }
  PrintAligned(ctx.out, table);
  return kExitOk;
}

}  // namespace quelstor::cli
