// qel search: the Search tab from a terminal. Same expression, filters and result order as the window.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <limits>
#include <ostream>

#include "core/registry.h"
#include "core/text_util.h"
#include "core/unix_time.h"
#include "database_options.h"
#include "printed_hits.h"
#include "qel.h"
#include "search/search_run.h"
#include "terminal_text.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {

constexpr const char* kSearchHelp =
    "Usage: qel search [--sensitive] [--db NAME]... [--date FROM TO] [--size MIN MAX]\n"
    "                  [--format path|tsv|csv|json] [--print0] [--limit N] [--count] EXPR\n"
    "\n"
    "Searches the index files of the databases, as the Search tab does.\n"
    "  EXPR            words that must all occur in the name; '//' between alternatives;\n"
    "                  '<word>' the folder path must hold; '*' and '?' wildcards\n"
    "  --sensitive     the whole name must match, letter case counts\n"
    "  --db NAME       search this database (title or RealName); repeatable. Default: every\n"
    "                  database that has been indexed, in registry order\n"
    "  --date FROM TO  modified between the two days (YYYY-MM-DD), both included\n"
    "  --size MIN MAX  size between the two, both included: digits with an optional unit\n"
    "                  Bytes, KB, MB, GB or TB (e.g. 10KB); no unit means bytes\n"
    "  --format path   folder and name of each hit, one per line (default)\n"
    "  --format tsv    the ten fields of each hit (Name, Folder, Extension, SizeText,\n"
    "                  ModifiedText, Database, SizeBytes, ExtensionKey, TypeFile,\n"
    "                  ModifiedSeconds), tab-separated; tab, CR, LF and backslash inside a\n"
    "                  field are written as \\t, \\r, \\n and \\\\\n"
    "  --format csv    a header line (Name,Folder,Extension,Size,Modified,Database,\n"
    "                  SizeBytes,ModifiedISO), then one line per hit; fields holding a comma,\n"
    "                  a quote, CR or LF are quoted; lines end in CR LF; names as stored\n"
    "  --format json   one JSON object per line: name, folder, extension, size, modified,\n"
    "                  database, size_bytes, modified_unix, type (\"file\" or \"folder\");\n"
    "                  bytes of a name or folder that are not UTF-8 show as U+FFFD, and\n"
    "                  name_hex / folder_hex then give the stored bytes in hex\n"
    "  --print0        end each hit with a NUL byte instead of a line end (path, tsv)\n"
    "  --limit N       print at most the first N hits of the order below\n"
    "  --count         print only the number of hits (at most N with --limit)\n"
    "Hits come sorted by extension: folders first, files without extension last.\n"
    "Exit status: 0 found, 1 nothing found, 2 bad usage or a database that could not be read.\n";

// What the command line asks for. The options member goes to PrepareSearch, while the rest steers
// this command: which rows are ticked and how the hits are printed. An empty databases list means
// every indexed database.
struct SearchArgs {
  SearchOptions options;
  std::vector<std::string> databases;
  HitFormat format = HitFormat::kPath;
  bool print0 = false;
  // The largest size_t stands for "no limit", so the count can go through std::min without a
  // special case.
  size_t limit = std::numeric_limits<size_t>::max();
  bool count = false;
  std::string expression;
  // Kept apart from the text because an empty argument also counts as an expression given; a
  // second one after it is still reported as one too many.
  bool has_expression = false;
};

// "12", "12KB", "12 kb" -> digits and unit index; false for anything else.
bool ParseSizeArg(const std::string& arg, std::string& digits, int& unit) {
  size_t n = 0;
  while (n < arg.size() && arg[n] >= '0' && arg[n] <= '9') ++n;
  // A text that does not begin with a digit, such as "KB" or "-5", ends here.
  if (n == 0) return false;
  // The digits stay text, so a very long number cannot overflow at this point.
  digits = arg.substr(0, n);
  // For "12 KB" the rest " KB" becomes "kb", which is unit 1. For "1.5KB" the digits are "1" and
  // the rest ".5kb" matches no unit, so the size is refused.
  std::string u = AsciiLower(TrimSpace(std::string_view(arg).substr(n)));
  // The position in this table is the unit number handed to the search, from 0 for bytes to 4 for
  // tb; reordering it would change the meaning of every size.
  static const char* const kUnits[] = {"bytes", "kb", "mb", "gb", "tb"};
  if (u.empty()) {
    unit = 0;
    return true;
  }
  for (int i = 0; i < 5; ++i)
    if (u == kUnits[i]) {
      unit = i;
      return true;
    }
  return false;
}

// "YYYY-MM-DD" -> local wall-clock Unix seconds of that day; false for anything else.
bool ParseDayArg(const std::string& arg, int64_t& seconds) {
  if (arg.size() != 10 || arg[4] != '-' || arg[7] != '-') return false;
  // Positions 4 and 7 are the dashes; the other eight must be digits. This has to come before
  // std::stoi, which throws on letters and would accept a sign or leading space.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (arg[i] < '0' || arg[i] > '9') return false;
  const int y = std::stoi(arg.substr(0, 4)), m = std::stoi(arg.substr(5, 2)), d = std::stoi(arg.substr(8, 2));
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so "2026-05-04" becomes 126, 4 and 4.
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  seconds = TmToUnixSeconds(t);
  // Converting back catches days that do not exist: 2026-02-30 cannot return as the same year,
  // month and day. The seconds are already written by then, so a caller may use them only when the
  // result is true.
  std::tm back = UnixSecondsToTm(seconds);
  return back.tm_year == t.tm_year && back.tm_mon == t.tm_mon && back.tm_mday == t.tm_mday;
}

// Reads the arguments; returns an empty text or the usage error.
std::string ParseArgs(const Args& args, SearchArgs& a) {
  // Raised by "--", after which a leading dash no longer makes an option: "-- -draft" searches for
  // "-draft".
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // Tells whether k more arguments follow the current one. It captures i by reference, so it
    // follows the loop as values are consumed.
    auto need = [&](size_t k) { return i + k < args.size(); };
    if (options_done || s.empty() || s[0] != '-' || s == "-") {
      // Typical for unquoted words: with the arguments red and car, "red" becomes the expression
      // and "car" is rejected here.
      if (a.has_expression) return "one expression expected (quote it): '" + s + "'";
      a.expression = s;
      a.has_expression = true;
    } else if (s == "--") {
      options_done = true;
    } else if (s == "--sensitive") {
      a.options.sensitive = true;
    } else if (s == "--print0") {
      a.print0 = true;
    } else if (s == "--count") {
      a.count = true;
    } else if (s == "--limit") {
      if (!need(1)) return "--limit needs a number";
      const std::string& n = args[++i];
      uint64_t value = 0;
      const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), value);
      // Three ways to fail: no leading digit ("-1" or an empty value), a number too large for 64
      // bits, which sets ec, and trailing text as in "10x", where end stops at the x. "0" passes.
      if (n.empty() || n[0] < '0' || n[0] > '9' || ec != std::errc() || end != n.data() + n.size())
        return "invalid limit '" + n + "' (a whole number, 0 or more)";
      a.limit = static_cast<size_t>(value);
    } else if (s == "--db") {
      if (!need(1)) return "--db needs a database name";
      a.databases.push_back(args[++i]);
    } else if (s == "--format") {
      if (!need(1)) return std::string("--format needs ") + kHitFormats;
      // The increment also moves i for the message on the next line, so args[i] there is the
      // rejected value.
      const auto format = ParseHitFormat(args[++i]);
      if (!format) return "unknown format '" + args[i] + "' (" + kHitFormats + ")";
      a.format = *format;
    } else if (s == "--date") {
      if (!need(2)) return "--date needs two days";
      // Both days are read by offset and i moves past them afterwards. The filter flag goes up
      // only once both have parsed; nothing here compares the two days.
      if (!ParseDayArg(args[i + 1], a.options.first_date)) return "invalid day '" + args[i + 1] + "'";
      if (!ParseDayArg(args[i + 2], a.options.last_date)) return "invalid day '" + args[i + 2] + "'";
      a.options.date_filter = true;
      i += 2;
    } else if (s == "--size") {
      if (!need(2)) return "--size needs two sizes";
      if (!ParseSizeArg(args[i + 1], a.options.size_min_text, a.options.size_min_unit))
        return "invalid size '" + args[i + 1] + "'";
      if (!ParseSizeArg(args[i + 2], a.options.size_max_text, a.options.size_max_unit))
        return "invalid size '" + args[i + 2] + "'";
      a.options.size_filter = true;
      i += 2;
    } else {
      return "unknown option '" + s + "'";
    }
  }
  // Trimming serves this test only; the search receives the expression with its spaces as typed.
  if (!a.has_expression || TrimSpace(a.expression).empty()) return "an expression is needed";
  a.options.text = a.expression;
  return {};
}

// Ticks the rows to search: all, or those named by title or RealName. Returns an error text.
std::string TickRows(const RegistryLoad& registry, const std::vector<std::string>& names,
                     std::vector<TSearchDatabaseRow>& rows) {
  // With no names every row is ticked. Otherwise all ticks are cleared first and the named rows
  // set below, so naming a database twice changes nothing.
  for (auto& row : rows) row.Checked = names.empty();
  for (const auto& name : names) {
    auto found = FindDatabase(registry.rows, name);
    if (!found) return found.error().message;
    // FindDatabase gives a position in registry.rows, which need not match the position in the
    // search rows, so the two lists are joined by RealName.
    const std::string& real_name = registry.rows[*found].RealName;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.RealName == real_name; });
    if (row == rows.end()) return "database '" + name + "' has not been indexed";
    row->Checked = true;
  }
  return {};
}

// --count keeps nothing: the run counts the hits it hands over.
class HitCounter : public FoundSink {
 public:
  bool Found(TFoundFile&&) override { return true; }
  bool FoundFields(const FoundHit&) override { return true; }
  // The run counts the fork's hits too; nothing is held for the second half of a split read.
  std::unique_ptr<FoundSink> Fork() const override { return std::make_unique<HitCounter>(); }
};

// When standard output is a pipe, asks for a 1 MB pipe buffer instead of the usual 64 KB: a search
// with many hits writes tens of megabytes at its end, and each time the pipe fills, this process
// and the reader take turns to sleep and wake. Best effort: a refusal (a user over the pipe memory
// limit) leaves the pipe as it was, and a pipe that is already larger is not shrunk.
void WidenOutputPipe() {
  constexpr int kPipeBytes = 1 << 20;
  struct stat st;
  // A file or terminal is left alone, as is a descriptor that fstat cannot describe.
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  const int now = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
  if (now > 0 && now < kPipeBytes) (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kPipeBytes);
}

}  // namespace

// Usage, expression and registry errors end the command before any hit is printed. Once the search
// has run, its hits or count are printed even if some databases failed; the failures follow on
// stderr and decide the exit status.
int CmdSearch(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kSearchHelp;
    return kExitOk;
  }
  SearchArgs a;
  if (std::string err = ParseArgs(args, a); !err.empty()) return UsageError(ctx, "search", err);
  auto prepared = PrepareSearch(a.options);
  if (!prepared) return Fail(ctx, prepared.error().message);

  auto registry = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!registry) return Fail(ctx, registry.error().message);
  std::vector<TSearchDatabaseRow> rows = registry->search_rows;
  if (std::string err = TickRows(*registry, a.databases, rows); !err.empty()) return Fail(ctx, err);

  // Only when the output really is std::cout: a caller that passes another stream keeps the
  // process's standard output unchanged.
  if (&ctx.out == &std::cout) WidenOutputPipe();
  PrintedHits hits(a.format, a.print0, ctx.words);
  HitCounter counter;
  // The cast gives both arms of the conditional one common type, so RunSearch is called the same
  // way for counting and for printing.
  FoundSink& sink = a.count ? static_cast<FoundSink&>(counter) : hits;
  SearchOutcome outcome = RunSearch(*prepared, rows, ctx.folders.databases, ctx.words, {}, sink);
  if (a.count)
    ctx.out << std::min(static_cast<size_t>(outcome.found), a.limit) << "\n";
  else
    hits.Print(ctx.out, a.limit);
  // row_index refers to the ticked copy that was passed to the search, not to registry->rows.
  for (const auto& e : outcome.errors)
    ctx.err << "qel: " << ForStream(ctx.err, rows[e.row_index].NameDatabase) << ": "
            << ForStream(ctx.err, e.message) << "\n";
  if (outcome.skipped_lines > 0)
    ctx.err << "qel: " << outcome.skipped_lines << " item lines were not index records and were skipped\n";
  // A database that could not be read outranks any hits found in the others. Skipped lines alone
  // do not affect the status.
  if (!outcome.errors.empty()) return kExitFailure;
  // Uses the full number found, not the limited one: with 250 hits, "--count --limit 0" prints 0
  // and still exits with kExitOk.
  return outcome.found > 0 ? kExitOk : kExitNotFound;
}

}  // namespace quelstor::cli
