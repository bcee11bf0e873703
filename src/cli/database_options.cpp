/*
 * Turns command-line words into a DatabaseOptions record, then applies that record to a form or a
 * set of switches. An option that was not given stays empty, and the Apply functions copy only the
 * filled ones, so an edit leaves the rest as it was. ParseDatabaseOptions and CheckFolderValues
 * return an error text, or nothing on success. Folder values need CheckFolderValues before
 * NormalizedMemo, which joins them with line breaks and would turn a break inside a value into a
 * second folder.
 */
#include "database_options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>

#include "core/unix_time.h"
#include "terminal_text.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {

// A bare "--" is too short to count, so it is read as a folder value or a name, as is a word with
// a single dash.
bool IsOption(const std::string& a) {
  return a.size() > 2 && a.compare(0, 2, "--") == 0;
}

std::optional<int64_t> ParseMoment(const std::string& text) {
  std::tm tm{};
  char rest = 0;
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                      &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &rest);
  // The closing %c catches leftover text: exactly six conversions means nothing followed the
  // seconds, and a seventh is refused.
  if (n != 6 || tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 59 || tm.tm_hour < 0 || tm.tm_min < 0 || tm.tm_sec < 0)
    return std::nullopt;
  // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  std::tm check = tm;
  // The range check above allows 31 days in any month. Converting to seconds and back moves a day
  // the month lacks, so 31 April returns as day 1 and is refused.
  int64_t v = TmToUnixSeconds(tm);
  std::tm back = UnixSecondsToTm(v);
  if (back.tm_mday != check.tm_mday) return std::nullopt;  // 31 April and the like
  return v;
}

// The index itself is the stored value ("day" gives 2), so the order of kUnits must not change.
// The match is exact and case-sensitive.
std::optional<int> ParseUnit(const std::string& u) {
  static const char* kUnits[] = {"minute", "hour", "day", "month"};
  for (int i = 0; i < 4; ++i)
    if (u == kUnits[i]) return i;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseDatabaseOptions(const Args& args, bool allow_names, DatabaseOptions& opt) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::optional<std::string> inline_value;
    if (IsOption(a) && a.find('=') != std::string::npos) {
      // Split at the first '=' only, so --title=a=b gives the value a=b.
      inline_value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
    }
    // Prefers the text after '='; otherwise takes the next argument and moves i past it, even when
    // that argument starts with "--".
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (a == "--include" || a == "--exclude") {
      auto& list = a == "--include" ? opt.include : opt.exclude;
      if (!list) list.emplace();
      if (inline_value) {
        list->push_back(*inline_value);
        continue;
      }
      // Counted per occurrence, so a second --include without a folder is an error even if the
      // first had some. A bare --exclude is accepted and leaves an empty list, which differs from
      // one not given.
      size_t before = list->size();
      while (i + 1 < args.size() && !IsOption(args[i + 1])) list->push_back(args[++i]);
      if (list->size() == before && a == "--include") return "--include needs a folder";
    } else if (a == "--title" || a == "--every" || a == "--unit" || a == "--start") {
      auto v = value();
      if (!v) return a + " needs a value";
      if (a == "--title") {
        opt.title = *v;
      } else if (a == "--every") {
        // The number is kept as text; a sign, a blank or a decimal point is refused, so "-5" and
        // "1.5" both fail.
        if (v->find_first_not_of("0123456789") != std::string::npos) return "--every takes digits only";
        opt.every = *v;
      } else if (a == "--unit") {
        opt.unit = ParseUnit(*v);
        if (!opt.unit) return "unknown unit '" + *v + "' (minute, hour, day or month)";
      } else {
        opt.start = ParseMoment(*v);
        if (!opt.start) return "--start wants \"YYYY-MM-DD HH:MM:SS\", not '" + *v + "'";
      }
    } else if (a == "--previews" || a == "--hashes") {
      auto v = value();
      if (!v) return a + " needs on or off";
      if (*v != "on" && *v != "off") return a + " takes on or off, not '" + *v + "'";
      (a == "--previews" ? opt.previews : opt.hashes) = *v == "on";
    } else if (a == "--on-connect") {
      auto v = value();
      if (!v) return a + " needs off or an age";
      if (*v == "off") {
        // Fills the outer optional with an empty inner one. Assigning nullopt instead would clear
        // the outer one and read as "not given".
        opt.on_connect.emplace(std::nullopt);
      } else if (*v == "on") {
        opt.on_connect.emplace(DefaultOnConnectAge());
      } else if (auto age = ParseOnConnectAge(*v)) {
        opt.on_connect.emplace(*age);
      } else {
        return "--on-connect takes off, on or an age (digits and m, h or d; 0 = every time), not '" + *v +
               "'";
      }
    } else if (a == "--no-schedule") {
      opt.no_schedule = true;
    } else if (!IsOption(a) && allow_names) {
      opt.names.push_back(a);
    } else {
      // args[i] still holds the whole word, with the '=' part that was cut from a.
      return "unexpected argument '" + args[i] + "'";
    }
  }
  return std::nullopt;
}

void ApplySwitchOptions(const DatabaseOptions& opt, DatabaseSwitches& switches) {
  if (opt.previews) switches.previews = *opt.previews;
  if (opt.hashes) switches.hashes = *opt.hashes;
  // Copies the inner optional, so an explicit "off" clears the age, while an option not given
  // keeps it.
  if (opt.on_connect) switches.on_connect = *opt.on_connect;
}

// The 1d named for 'on' restates DefaultOnConnectAge(), so the two must change together.
const char* const kSwitchOptionsHelp =
    "  --previews on|off   keep a small preview of each picture in the catalogue (default off)\n"
    "  --hashes on|off     record a content hash of every file (default off)\n"
    "  --on-connect off|AGE\n"
    "                      index the database when its disk is connected (qel watch, the window)\n"
    "                      and its index is older than AGE: digits and m, h or d (12h, 7d); 0 means\n"
    "                      every time; 'on' means 1d (default off)\n";

// The break goes between lines and not after the last one; an empty list gives an empty text.
std::string JoinMemo(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text.append(i ? "\n" : "").append(lines[i]);
  return text;
}

void ApplyScheduleOptions(const DatabaseOptions& opt, DatabaseForm& form) {
  // With none of the three given, the form keeps its schedule box as it was, ticked or not.
  if (!opt.every && !opt.unit && !opt.start) return;
  form.scheduled = true;
  if (opt.every) form.every = *opt.every;
  if (opt.unit) form.time_every = *opt.unit;
  // Both fields receive the same full moment, not a date part and a time part.
  if (opt.start) form.start_date = form.start_time = *opt.start;
}

Result<size_t> FindDatabase(const std::vector<TDatabaseEntry>& rows, const std::string& name) {
  std::vector<size_t> titled;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A RealName match wins at once, even over earlier rows that matched by title; titles are
    // judged only after the whole pass.
    if (rows[i].RealName == name) return i;
    if (rows[i].NameDatabase == name) titled.push_back(i);
  }
  if (titled.size() == 1) return titled[0];
  if (titled.empty()) return Error{"no database is named '" + name + "'"};
  std::string list;
  for (size_t i : titled)
    list += (list.empty() ? "" : ", ") + rows[i].RealName + " (row " + rows[i].Number + ")";
  return Error{"several databases are titled '" + name + "': " + list + "; name one by its RealName"};
}

// Reports the first bad value, includes before excludes. The test runs on the trimmed text, so
// whatever TrimBlanks takes off the ends does not count.
std::optional<std::string> CheckFolderValues(const DatabaseOptions& opt) {
  for (const auto* list : {&opt.include, &opt.exclude}) {
    if (!*list) continue;
    for (const std::string& v : **list)
      if (HasControlCharacter(TrimBlanks(v)))
        return "the folder '" + TsvEscape(v) + "' holds a line break or another control character";
  }
  return std::nullopt;
}

std::string NormalizedMemo(Context& ctx, const std::vector<std::string>& values) {
  std::string cwd;
  // With a null buffer getcwd allocates the result, which has to be freed here. If it fails, cwd
  // stays empty.
  if (char* c = ::getcwd(nullptr, 0)) {
    cwd = c;
    std::free(c);
  }
  const char* home = std::getenv("HOME");
  NormalizedFolders n = NormalizeFolderLines(JoinMemo(values), cwd, home ? home : "");
  for (const auto& m : n.missing)
    ctx.err << "qel: warning: the folder " << ForStream(ctx.err, m)
            << " does not exist now; it is kept all the same\n";
  return n.text;
}

void PrintRegistryWarnings(Context& ctx, const std::vector<std::string>& warnings) {
  for (const auto& w : warnings)
    ctx.err << "qel: " << ctx.folders.databases << "Databases.ini: " << ForStream(ctx.err, w) << "\n";
}

}  // namespace quelstor::cli
