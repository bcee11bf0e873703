/*
 * Converts between the raw text of the database form and the fields of a registry row. New and
 * Edit take the same path: refuse an empty form, refuse control characters, split the memos into
 * lines, ask for the disk ID, and only then write fields through one shared helper. Opening a row
 * for editing goes the other way, from separated lists back to one folder per line. Making folder
 * lines absolute is a step of its own that neither path calls, so a caller who wants it must put
 * its result into the form first.
 */
#include "indexing/database_form.h"

#include <sys/stat.h>

#include <random>

#include "core/app_folders.h"
#include "core/registry.h"
#include "core/text_util.h"
#include "indexing/schedule_check.h"

namespace quelstor {

namespace {

// The lines of a memo (LF, CR LF or CR), each trimmed.
std::vector<std::string> TrimmedLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // With "<=" a text that ends in a break still yields a final empty line, and an empty text
  // yields one empty line, so the result is never empty.
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(TrimSpace(text.substr(pos, end - pos)));
    // Step over the LF of a CR LF pair, or it would count as a second, empty line: "a\r\nb" ends
    // the first line at 1, moves to 2 and resumes at 3 with "b".
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    pos = end + 1;
  }
  return lines;
}

// Every non-empty line followed by `sep`.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view sep) {
  std::string out;
  for (const auto& l : lines)
    if (!l.empty()) out.append(l).append(sep);
  return std::string(TrimSpace(out));
}

// The reverse of JoinLines with kFieldSep: each entry gets a line break, so a list of a and b
// becomes "a\nb\n". A last entry without a separator after it is kept too.
std::string MemoFromList(std::string_view list) {
  std::string out;
  while (!list.empty()) {
    size_t sep = list.find(kFieldSep);
    out.append(list.substr(0, sep)).push_back('\n');
    list = sep == std::string_view::npos ? std::string_view() : list.substr(sep + kFieldSep.size());
  }
  return out;
}

// The fields New and Edit write alike: title, folder lists and schedule.
void WriteFormFields(TDatabaseEntry& e, const DatabaseForm& form, const std::vector<std::string>& include,
                     const std::vector<std::string>& exclude, const ShownText& shown) {
  // The same folders are stored twice, joined by ";" and by kFieldSep. EditDatabaseForm reads back
  // only the kFieldSep form, so the two must be written together. Blank memo lines reach neither.
  e.NameDatabase = std::string(TrimSpace(form.title));
  e.IncludedFolder = JoinLines(include, ";");
  e.Include = JoinLines(include, kFieldSep);
  e.ExcludedFolder = JoinLines(exclude, ";");
  e.Exclude = JoinLines(exclude, kFieldSep);
  SetScheduled(e, form.scheduled, shown);
  e.Every = std::string(TrimSpace(form.every));
  e.TimeEvery = std::to_string(form.time_every);
  e.StartDate = std::to_string(form.start_date);
  e.StartTime = std::to_string(form.start_time);
}

const Error kNotConfirmable{"a database needs a title and at least one included folder"};

bool IsForeignPath(std::string_view line) {
  const bool drive = line.size() >= 2 && line[1] == ':' &&
                     ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'));
  return drive || line.rfind("\\\\", 0) == 0;
}

// "a/./b/../c" -> "a/c" and no doubled or trailing "/", on an absolute path, without the file system
// (a folder may be on a disk that is not plugged in).
std::string Lexical(std::string_view path) {
  // Works as a stack: ".." drops the last part kept and does nothing at the root, so "/../a" gives
  // "/a". Links are not resolved, so ".." after a link removes the link's own name.
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string out;
  for (auto p : parts) out.append("/").append(p);
  return out.empty() ? "/" : out;
}

}  // namespace

bool HasControlCharacter(std::string_view value) {
  // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 letters, would be
  // negative and count as below 0x20.
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

Status ValidateFormText(const DatabaseForm& form) {
  if (HasControlCharacter(TrimSpace(form.title)))
    return Error{"the title holds a line break or another control character"};
  for (const std::string* memo : {&form.include_text, &form.exclude_text})
    for (const std::string& line : TrimmedLines(*memo))
      if (HasControlCharacter(line)) return Error{"the folder '" + line + "' holds a control character"};
  return std::nullopt;
}

NormalizedFolders NormalizeFolderLines(std::string_view memo, const std::string& base,
                                       const std::string& home) {
  NormalizedFolders out;
  const std::vector<std::string> lines = TrimmedLines(memo);
  // Blank lines stay in place and breaks go only between lines, so the text returned has as many
  // lines as the memo.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && !IsForeignPath(line)) {
      // For "~/a" the rest is "/a", and Lexical folds the doubled slash. "~name", or "~" with no
      // home known, is taken as a relative folder under `base`.
      if ((line == "~" || line.rfind("~/", 0) == 0) && !home.empty())
        line = Lexical(home + "/" + line.substr(1));
      else if (line.front() != '/')
        line = Lexical(base + "/" + line);
      struct stat st;
      // stat follows links, so a link to a directory is not reported. Lines typed as absolute are
      // checked as well.
      if (::stat(line.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) out.missing.push_back(line);
    }
    if (i) out.text.push_back('\n');
    out.text.append(line);
  }
  return out;
}

DatabaseForm NewDatabaseForm(int64_t now) {
  DatabaseForm form;
  form.start_date = form.start_time = now;
  return form;
}

OnConnectAgeFields AgeFieldsOf(const OnConnectAge& age) {
  OnConnectAgeFields f;
  if (age.seconds <= 0) {
    f.number = "0";
    return f;
  }
  const std::string& text = age.text;
  // The unit is the last letter of the text: "30m" gives "30" and unit 0. A letter alone, or no
  // text, gives the number "1".
  const char unit = text.empty() ? 'd' : text.back();
  f.unit = unit == 'm' ? 0 : unit == 'h' ? 1 : 2;
  f.number = text.size() > 1 ? text.substr(0, text.size() - 1) : "1";
  return f;
}

std::optional<OnConnectAge> AgeOfFields(std::string_view number, int unit) {
  static constexpr char kUnits[] = {'m', 'h', 'd'};
  // The unit is checked before it indexes kUnits.
  if (unit < 0 || unit > 2 || number.empty() || number.size() > 9) return std::nullopt;
  if (number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return ParseOnConnectAge(std::string(number) + kUnits[unit]);
}

DatabaseForm EditDatabaseForm(const TDatabaseEntry& entry) {
  // `switches` keeps its defaults here, as the row does not hold those options.
  DatabaseForm form;
  form.title = entry.NameDatabase;
  form.include_text = MemoFromList(entry.Include);
  form.exclude_text = MemoFromList(entry.Exclude);
  form.scheduled = HasSchedule(entry);
  form.every = entry.Every;
  form.time_every = static_cast<int>(ParseInt64(entry.TimeEvery, -1));
  form.start_date = ParseInt64(entry.StartDate, 0);
  form.start_time = ParseInt64(entry.StartTime, 0);
  return form;
}

bool CanConfirm(const DatabaseForm& form) {
  return !form.title.empty() && !form.include_text.empty();
}

std::string RandomRealName() {
  std::random_device seed;
  std::mt19937 gen(seed());
  // Both bounds can be drawn, so 24 stands for "y".
  std::uniform_int_distribution<int> letter(0, 24);
  std::string name(13, 'a');
  for (char& c : name) c = static_cast<char>('a' + letter(gen));
  return name;
}

Result<TDatabaseEntry> NewDatabaseEntry(const DatabaseForm& form, int number, int64_t now,
                                        const DiskInventory& inventory, const ShownText& shown) {
  if (!CanConfirm(form)) return kNotConfirmable;
  if (Status bad = ValidateFormText(form)) return *bad;
  const auto include = TrimmedLines(form.include_text);
  // An unreadable inventory ends the call here, before a row exists.
  auto id = GetDiskID(include, inventory);
  if (!id) return id.error();
  TDatabaseEntry e;
  e.Checked = true;
  e.Number = std::to_string(number);
  WriteFormFields(e, form, include, TrimmedLines(form.exclude_text), shown);
  // Whole std::string values: GCC 12 warns falsely (-Wrestrict) on assigning short literals here.
  const std::string zero("0");
  e.Items = e.TotalItems = e.DatabaseSize = e.SizeDatabase = zero;
  e.TimeIndex = std::string("-");
  e.LastUpdate = std::to_string(now);
  e.LastUpdateText = shown.Moment(now);
  e.RealName = RandomRealName();
  e.ID = *id;
  SetStatus(e, status_code::kQueued, shown);
  return e;
}

Status ApplyDatabaseEdit(TDatabaseEntry& entry, const DatabaseForm& form, std::string_view saved_include,
                         std::string_view saved_exclude, const DiskInventory& inventory,
                         const ShownText& shown) {
  if (!CanConfirm(form)) return kNotConfirmable;
  if (Status bad = ValidateFormText(form)) return bad;
  const auto include = TrimmedLines(form.include_text);
  auto id = GetDiskID(include, inventory);
  if (!id) return id.error();
  // The first change to `entry`: whatever can fail has to stay above this line, or a refused edit
  // would leave the row half written.
  WriteFormFields(entry, form, include, TrimmedLines(form.exclude_text), shown);
  // Compares the stored form just written, so the saved strings must be kFieldSep lists, not memo
  // text, and must not be views into `entry`, whose strings were overwritten above. Adding a blank
  // line, or turning "/Data" into "/data", keeps the old ID.
  if (AsciiUpper(entry.Include) != AsciiUpper(saved_include) ||
      AsciiUpper(entry.Exclude) != AsciiUpper(saved_exclude))
    entry.ID = *id;
  return std::nullopt;
}

}  // namespace quelstor
