// qel copies, qel unique, qel duplicates: where else a file is, what has no second copy, and which
// files exist several times, across the databases of the catalogue (copies/copies.h).
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>

#include "copies/copies.h"
#include "core/registry.h"
#include "database_options.h"
#include "printed_hits.h"
#include "qel.h"
#include "terminal_text.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {

constexpr const char* kCopiesHelp =
    "Usage: qel copies PATH [--db NAME]... [--format path|tsv|csv|json]\n"
    "       qel copies --name NAME --size N [--db NAME]... [--format path|tsv|csv|json]\n"
    "\n"
    "Lists every copy of a file, on every catalogued disk, from the index files alone.\n"
    "Two files are copies when their sizes are equal, their names are equal byte for byte\n"
    "and their modification times are at most 2 seconds apart (FAT's two-second steps).\n"
    "Folders are never copies.\n"
    "  PATH            the file as the catalogue holds it (folder and name; a relative path is\n"
    "                  taken from the current folder), looked up in every indexed database;\n"
    "                  it is printed first, then its copies in catalogue order\n"
    "  --name NAME --size N\n"
    "                  every file of that name and size (bytes), whatever its time\n"
    "  --db NAME       look for copies in this database (title or RealName); repeatable.\n"
    "                  Default: every database that has been indexed\n"
    "  --format path   folder and name of each file, one per line (default)\n"
    "  --format tsv|csv|json\n"
    "                  the fields of each file, as qel search prints them\n"
    "Exit status: 0 copies found, 1 the file is not in the catalogue or has no copy (it is\n"
    "still printed), 2 bad usage or a database that could not be read.\n";

constexpr const char* kUniqueHelp =
    "Usage: qel unique --db NAME... --in NAME... [--format path|tsv|csv|json]\n"
    "\n"
    "Lists the files of the first databases that have no copy in the second ones (what\n"
    "would be lost with those disks), in catalogue order; the last line on stderr gives\n"
    "their count and total size. Copies as 'qel copies --help' says.\n"
    "  --db NAME       a database to check (title or RealName); repeatable\n"
    "  --in NAME       a database where copies may be; repeatable. A database in both sets\n"
    "                  counts its own other files as copies, never a file itself\n"
    "  --format path   folder and name of each file, one per line (default)\n"
    "  --format tsv|csv|json\n"
    "                  the fields of each file, as qel search prints them\n"
    "Exit status: 0 such files found, 1 every file has a copy, 2 bad usage or a database\n"
    "that could not be read (then nothing is listed: a missing disk would make every file\n"
    "look unique).\n";

// The formats named here stay in step with the option set Duplicates passes to ParseArgs: without
// "csv" in that set, csv and json are refused.
constexpr const char* kDuplicatesHelp =
    "Usage: qel duplicates [--db NAME]... [--min-size N] [--format path|tsv]\n"
    "\n"
    "Lists the groups of copies in the databases, the group with the most bytes in copies\n"
    "(size x (files - 1)) first. A group holds files of one size and name whose times, in\n"
    "order, lie at most 2 seconds apart. Copies as 'qel copies --help' says.\n"
    "  --db NAME       look in this database (title or RealName); repeatable. Default:\n"
    "                  every database that has been indexed\n"
    "  --min-size N    only files of at least N bytes\n"
    "  --format path   folder and name of each file, one per line, an empty line between\n"
    "                  groups (default)\n"
    "  --format tsv    the group number (from 1), then the ten fields of each file, as qel\n"
    "                  search prints them\n"
    "Exit status: 0 copies found, 1 none, 2 bad usage or a database that could not be read.\n";

// A threshold, not a limit: RowPrinter compares its buffer with these 262144 bytes after a row has
// been appended, so a write can be longer by part of a row.
constexpr size_t kOutputChunk = size_t{256} << 10;

// One struct serves the three commands; each fills only the fields its allowed options reach, and
// the rest keep their defaults. `has_path` is kept apart from `path` because an empty argument
// still counts as a PATH given, and the optionals tell "--size 0" from no --size at all.
struct CopiesArgs {
  std::vector<std::string> databases, within;
  HitFormat format = HitFormat::kPath;
  std::string path;
  bool has_path = false;
  std::optional<std::string> name;
  std::optional<int64_t> size;
  int64_t min_size = 0;
};

// Accepts plain decimal digits only. The test of the first character turns away "-5", which
// from_chars would read for a signed type; the comparison of the end pointer turns away "10k",
// where reading stops at the k; a number above the int64_t range fails through `ec`. `out` may
// have been written even when the result is false ("10k" leaves 10), so callers use it only after
// true.
bool ParseBytes(const std::string& text, int64_t& out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Reads the options `allowed` lists ("db", "in", "format", "name", "size", "min-size", "path" for one
// free argument, "csv" when --format takes csv and json too); returns an empty text or the usage error.
std::string ParseArgs(const Args& args, const std::set<std::string>& allowed, CopiesArgs& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // A lone "--" and anything with a single dash are free arguments, so a file called "-x" can be
    // given as PATH. A name that begins with two dashes has to be written "./--x"; CataloguePath
    // takes the "./" away again.
    const bool option = s.size() > 2 && s.rfind("--", 0) == 0;
    if (!option) {
      if (!allowed.count("path") || a.has_path) return "unexpected argument '" + s + "'";
      a.path = s;
      a.has_path = true;
      continue;
    }
    const std::string key = s.substr(2);
    if (!allowed.count(key)) return "unknown option '" + s + "'";
    if (i + 1 >= args.size()) return s + " needs a value";
    // The next argument is the value whatever it looks like, so "--name --x" asks for a file named
    // "--x". The increment makes the loop step over it. Of a repeated option the last value holds,
    // except for --db and --in, which collect theirs.
    const std::string& v = args[++i];
    if (key == "db") {
      a.databases.push_back(v);
    } else if (key == "in") {
      a.within.push_back(v);
    } else if (key == "format") {
      auto format = ParseHitFormat(v);
      // "csv" in `allowed` widens the values of --format: a command that leaves it out takes path
      // and tsv only.
      if (!format || (!allowed.count("csv") && *format != HitFormat::kPath && *format != HitFormat::kTsv))
        return "unknown format '" + v + "'";
      a.format = *format;
    } else if (key == "name") {
      // The name is matched against the name part of a record, which is held apart from its
      // folder.
      if (v.empty() || v.find('/') != std::string::npos) return "a name holds no '/' and is not empty";
      a.name = v;
    } else if (key == "size" || key == "min-size") {
      int64_t n;
      if (!ParseBytes(v, n)) return "invalid size '" + v + "' (bytes expected)";
      if (key == "size")
        a.size = n;
      else
        a.min_size = n;
    }
  }
  return {};
}

// The indexed databases named (title or RealName), in registry order, or every indexed one when no
// name is given; an error text when a name is unknown or its database was never indexed.
std::string PickDatabases(const RegistryLoad& registry, const std::vector<std::string>& names,
                          std::vector<CatalogueDatabase>& out) {
  // Starts all true when no name is given and all false otherwise. Marking rows instead of
  // appending them as they are named gives registry order and keeps a database named twice, say by
  // title and by RealName, from being read twice.
  std::vector<bool> picked(registry.search_rows.size(), names.empty());
  for (const auto& name : names) {
    auto found = FindDatabase(registry.rows, name);
    if (!found) return found.error().message;
    // FindDatabase answers with a position in `rows`, which says nothing about the position in
    // `search_rows`; RealName links the two lists.
    const std::string& real_name = registry.rows[*found].RealName;
    auto row = std::find_if(registry.search_rows.begin(), registry.search_rows.end(),
                            [&](const auto& r) { return r.RealName == real_name; });
    if (row == registry.search_rows.end()) return "database '" + name + "' has not been indexed";
    picked[static_cast<size_t>(row - registry.search_rows.begin())] = true;
  }
  // Appends to `out` without clearing it, and is reached only when every name was resolved, so an
  // error leaves `out` as it was.
  for (size_t k = 0; k < picked.size(); ++k)
    if (picked[k]) out.push_back({registry.search_rows[k].RealName, registry.search_rows[k].NameDatabase});
  return {};
}

// Prints rows in the search formats. Paths are written straight from the records (control bytes
// escaped on a terminal), which costs no row of cell texts; tsv, csv and json go through qel search's
// printer of rows. `group` > 0 puts the group number before the ten tsv fields (duplicates).
class RowPrinter {
 public:
  // Escaping is decided once, and for paths only: output to a pipe or file keeps the exact bytes,
  // so that a script can open what it reads. `rows_` is made for every other format.
  RowPrinter(Context& ctx, HitFormat format)
      : ctx_(ctx), format_(format), escape_(format == HitFormat::kPath && IsTerminal(ctx.out)) {
    if (format != HitFormat::kPath) rows_.emplace(ctx.out, format);
  }
  // Rows still in the buffer go out here, so a caller that prints something after the rows must
  // end the printer's scope or call Flush first.
  ~RowPrinter() { Flush(); }

  // Takes one of three ways: path text into `buf_`, numbered tsv into `buf_`, or a row handed to
  // `rows_`. Group 0 means no group, which is why Duplicates counts its groups from 1. In path
  // format `rows_` is empty, so that format must be handled before the last branch.
  void Print(const CatalogueEntries& entries, size_t i, size_t group = 0) {
    if (format_ == HitFormat::kPath) {
      if (escape_)
        buf_.append(EscapeControls(entries.FolderOf(i))).append(EscapeControls(entries.NameOf(i)));
      else
        buf_.append(entries.FolderOf(i)).append(entries.NameOf(i));
      buf_.push_back('\n');
    } else if (group > 0 && format_ == HitFormat::kTsv) {
      const TFoundFile row = FoundFileOf(entries, i, ctx_.words);
      buf_.append(std::to_string(group));
      for (int c = 1; c <= TFoundFile::kFieldCount; ++c) buf_.append("\t").append(TsvEscape(row.Field(c)));
      buf_.push_back('\n');
    } else {
      rows_->Print(FoundFileOf(entries, i, ctx_.words));
    }
    // On the way through `rows_` the buffer stays empty, so this flushes only text gathered here.
    if (buf_.size() >= kOutputChunk) Flush();
  }
  // Goes into `buf_`, so it falls in the right place only between rows that are gathered there
  // too; Duplicates calls it for the path format alone.
  void Blank() { buf_.push_back('\n'); }
  // A run prints its rows either through `rows_` or through `buf_`, never both, so the order of
  // the two writes here cannot mix up rows.
  void Flush() {
    if (rows_) rows_->Flush();
    ctx_.out.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }

 private:
  Context& ctx_;
  HitFormat format_;
  bool escape_;  // paths to a terminal show control bytes as escapes
  std::string buf_;
  std::optional<HitPrinter> rows_;
};

// Names every database of `entries` that could not be read; true when there was one.
bool ReportFailures(Context& ctx, const CatalogueEntries& entries) {
  for (const auto& f : entries.failures())
    ctx.err << "qel: " << ForStream(ctx.err, entries.database(f.database).title) << ": "
            << ForStream(ctx.err, f.message) << "\n";
  // Skipped lines are only mentioned: they do not make the result true, so the exit status stays
  // as it would be without them.
  if (entries.skipped_lines() > 0)
    ctx.err << "qel: " << entries.skipped_lines() << " item lines were not index records and were skipped\n";
  return !entries.failures().empty();
}

// PATH as the catalogue writes paths: absolute, "." and ".." resolved by text alone.
std::string CataloguePath(const std::string& path) {
  // Nothing is looked up on the disk beyond the current folder, so the file's disk need not be
  // attached and symbolic links are not followed. From /media/a, "../b/x.txt" becomes
  // /media/a/../b/x.txt and then /media/b/x.txt. If the current folder cannot be had, the text as
  // typed is normalized instead.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  return p.lexically_normal().string();
}

// Works in two ways. With --name and --size one load through a filter is the whole answer. With
// PATH there are two loads: the first finds the records at that path, the second gathers
// candidates that could be copies of them, and FindCopiesOf picks from those for each record.
int Copies(Context& ctx, const Args& args) {
  CopiesArgs a;
  if (std::string err = ParseArgs(args, {"db", "format", "csv", "name", "size", "path"}, a); !err.empty())
    return UsageError(ctx, "copies", err);
  // Equal means both ways were asked for (true, true) or neither (false, false). What passes is
  // PATH alone or at least one of --name and --size; the next test then refuses one without the
  // other.
  if (a.has_path == (a.name || a.size))
    return UsageError(ctx, "copies", "give either PATH or --name and --size");
  if (!a.has_path && (!a.name || !a.size)) return UsageError(ctx, "copies", "--name and --size go together");
  auto registry = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!registry) return Fail(ctx, registry.error().message);
  // --db limits where copies are looked for, not where the file itself may be: `searched` holds
  // the chosen databases, `every` all indexed ones. Picking without names cannot fail, so the
  // second result is not looked at.
  std::vector<CatalogueDatabase> searched, every;
  if (std::string err = PickDatabases(*registry, a.databases, searched); !err.empty()) return Fail(ctx, err);
  PickDatabases(*registry, {}, every);
  RowPrinter printer(ctx, a.format);

  if (!a.has_path) {
    CatalogueEntries entries;
    EntryFilter filter;
    filter.name = *a.name;
    filter.sizes = {*a.size};
    entries.Load(ctx.folders.databases, searched, filter);
    for (size_t i = 0; i < entries.size(); ++i) printer.Print(entries, i);
    printer.Flush();
    // A database that could not be read outweighs the hits: they are printed, but the status is
    // failure, since the list may be incomplete.
    if (ReportFailures(ctx, entries)) return kExitFailure;
    return entries.size() > 0 ? kExitOk : kExitNotFound;
  }

  // The file asked about, in whichever databases hold that path.
  const std::string path = CataloguePath(a.path);
  const size_t slash = path.rfind('/');
  // Normalizing keeps a trailing slash and turns a final "." into one, so "album/" and "." both
  // end in '/' and are refused here, as no file name is left after it.
  if (slash == std::string::npos || slash + 1 == path.size())
    return UsageError(ctx, "copies", "PATH must name a file: '" + a.path + "'");
  CatalogueEntries targets;
  // The folder keeps its trailing slash, as the records hold it: "/a/b.txt" is split into "/a/"
  // and "b.txt".
  EntryFilter where;
  where.folder = path.substr(0, slash + 1);
  where.name = path.substr(slash + 1);
  targets.Load(ctx.folders.databases, every, where);
  bool failed = ReportFailures(ctx, targets);
  if (targets.size() == 0) {
    ctx.err << "qel: no file " << ForStream(ctx.err, path) << " in the catalogue (folders have no copies)\n";
    return failed ? kExitFailure : kExitNotFound;
  }
  CatalogueEntries candidates;
  EntryFilter same;
  // A file with a content hash has copies under any name: then every file of its size is a candidate.
  bool by_bytes = false;
  // One hashed record among the targets is enough to drop the name from the filter for all of
  // them. That only widens the candidates; FindCopiesOf still decides for each target.
  for (size_t t = 0; t < targets.size(); ++t) by_bytes = by_bytes || targets.HashOf(t);
  if (!by_bytes) same.name = *where.name;
  // The same path can stand in several databases with different sizes, so each target adds its
  // own.
  for (size_t t = 0; t < targets.size(); ++t) same.sizes.push_back(targets.at(t).size);
  candidates.Load(ctx.folders.databases, searched, same);
  // ReportFailures stands on the left so that it runs even when the first load had already failed;
  // the other way round, || would skip its messages.
  failed = ReportFailures(ctx, candidates) || failed;

  // Each file asked about, then its copies; an entry is printed once, the files asked about never
  // again as a copy of another.
  auto is_target = [&](size_t i) {
    // The two loads number their entries and databases independently, so a record is recognized by
    // RealName, folder, name, time and size, not by index.
    for (size_t t = 0; t < targets.size(); ++t)
      if (targets.database(targets.DatabaseOf(t)).real_name ==
              candidates.database(candidates.DatabaseOf(i)).real_name &&
          targets.FolderOf(t) == candidates.FolderOf(i) && targets.NameOf(t) == candidates.NameOf(i) &&
          targets.at(t).modified == candidates.at(i).modified && targets.at(t).size == candidates.at(i).size)
        return true;
    return false;
  };
  std::vector<bool> printed(candidates.size(), false);
  size_t copies = 0;
  for (size_t t = 0; t < targets.size(); ++t) {
    printer.Print(targets, t);
    for (uint32_t i : FindCopiesOf(candidates, KeyOf(targets, t))) {
      // Two targets can share a copy, and a target can itself be a copy of another; the first test
      // prevents a second printing, the second leaves targets to the outer loop.
      if (printed[i] || is_target(i)) continue;
      printed[i] = true;
      printer.Print(candidates, i);
      ++copies;
    }
  }
  printer.Flush();
  if (failed) return kExitFailure;
  return copies > 0 ? kExitOk : kExitNotFound;
}

int Unique(Context& ctx, const Args& args) {
  CopiesArgs a;
  if (std::string err = ParseArgs(args, {"db", "in", "format", "csv"}, a); !err.empty())
    return UsageError(ctx, "unique", err);
  if (a.databases.empty()) return UsageError(ctx, "unique", "--db names the databases to check");
  if (a.within.empty()) return UsageError(ctx, "unique", "--in names the databases where copies may be");
  auto registry = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!registry) return Fail(ctx, registry.error().message);
  std::vector<CatalogueDatabase> check, within;
  if (std::string err = PickDatabases(*registry, a.databases, check); !err.empty()) return Fail(ctx, err);
  if (std::string err = PickDatabases(*registry, a.within, within); !err.empty()) return Fail(ctx, err);
  // Both sets read as one, in registry order.
  std::vector<CatalogueDatabase> all;
  // Parallel to `all`: position k of each tells which set all[k] belongs to, so the three must
  // grow together. With "--db A --in A --in B" and A first in the registry, `all` is {A, B},
  // `in_check` {true, false} and `in_within` {true, true}; A is loaded once although it is in both
  // sets.
  std::vector<bool> in_check, in_within;
  auto has = [](const std::vector<CatalogueDatabase>& set, const std::string& real_name) {
    return std::any_of(set.begin(), set.end(), [&](const auto& d) { return d.real_name == real_name; });
  };
  for (const auto& row : registry->search_rows) {
    const bool c = has(check, row.RealName), w = has(within, row.RealName);
    if (!c && !w) continue;
    all.push_back({row.RealName, row.NameDatabase});
    in_check.push_back(c);
    in_within.push_back(w);
  }
  CatalogueEntries entries;
  entries.Load(ctx.folders.databases, all);
  // Comes before any printing, because a copy in the unread database would go unseen and its file
  // be listed as unique.
  if (ReportFailures(ctx, entries)) return Fail(ctx, "nothing is listed while a database cannot be read");
  const UniqueFiles unique = FindUnique(entries, in_check, in_within);
  {
    // The block ends the printer's life, and so writes the last rows, before the summary line goes
    // to stderr.
    RowPrinter printer(ctx, a.format);
    for (uint32_t i : unique.entries) printer.Print(entries, i);
  }
  const ShownText& words = ctx.words;
  // The total is unsigned while Size is given a signed number, so it is capped at INT64_MAX for
  // the readable form; the count in brackets is the uncapped value.
  ctx.err << words.Count(static_cast<int64_t>(unique.entries.size()))
          << (unique.entries.size() == 1 ? " file" : " files") << " without a copy, "
          << words.Size(static_cast<int64_t>(std::min<uint64_t>(unique.total_size, INT64_MAX))) << " ("
          << unique.total_size << " bytes)\n";
  return unique.entries.empty() ? kExitNotFound : kExitOk;
}

int Duplicates(Context& ctx, const Args& args) {
  CopiesArgs a;
  if (std::string err = ParseArgs(args, {"db", "format", "min-size"}, a); !err.empty())
    return UsageError(ctx, "duplicates", err);
  auto registry = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!registry) return Fail(ctx, registry.error().message);
  std::vector<CatalogueDatabase> searched;
  if (std::string err = PickDatabases(*registry, a.databases, searched); !err.empty()) return Fail(ctx, err);
  CatalogueEntries entries;
  EntryFilter filter;
  filter.min_size = a.min_size;
  entries.Load(ctx.folders.databases, searched, filter);
  // Unlike in Unique, a failure does not stop the listing: groups found in the readable databases
  // are still copies, though others may be missing. The status tells of it after the rows are out.
  const bool failed = ReportFailures(ctx, entries);
  const CopyGroups found = FindDuplicateGroups(entries);
  {
    RowPrinter printer(ctx, a.format);
    for (size_t g = 0; g < found.groups.size(); ++g) {
      if (g > 0 && a.format == HitFormat::kPath) printer.Blank();
      // A group is a slice of `members`, which holds entry numbers: with first 5 and count 3 it is
      // members 5, 6 and 7.
      const auto& group = found.groups[g];
      for (uint32_t k = 0; k < group.count; ++k)
        printer.Print(entries, found.members[group.first + k], g + 1);
    }
  }
  if (failed) return kExitFailure;
  return found.groups.empty() ? kExitNotFound : kExitOk;
}

}  // namespace

int CmdCopies(Context& ctx, const Args& args) {
  // Tested before the arguments are parsed, so help is given even beside arguments that would be
  // refused, and without reading the registry.
  if (WantsHelp(args)) {
    ctx.out << kCopiesHelp;
    return kExitOk;
  }
  return Copies(ctx, args);
}

int CmdUnique(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kUniqueHelp;
    return kExitOk;
  }
  return Unique(ctx, args);
}

int CmdDuplicates(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kDuplicatesHelp;
    return kExitOk;
  }
  return Duplicates(ctx, args);
}

}  // namespace quelstor::cli
