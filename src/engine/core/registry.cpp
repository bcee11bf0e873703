#include "core/registry.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/catalogue_file.h"
#include "core/display_format.h"
#include "core/text_compare.h"

namespace quelstor {

namespace {

constexpr size_t kKeyWidth = 16;
constexpr size_t kRecordLines = 16;
constexpr size_t kFirstRecordLine = 3;  // 0-based: header, count, empty line

// The 15 keys of a record, right-aligned so that the colon is the 16th character.
constexpr std::string_view kKeys[15] = {
    "         Active:", "   NameDatabase:", "        Include:", "        Exclude:", "     TotalItems:",
    "   SizeDatabase:", "      TimeIndex:", "     LastUpdate:", "    ScheduledDB:", "          Every:",
    "      TimeEvery:", "      StartDate:", "      StartTime:", "       RealName:", "             ID:"};

std::vector<std::string_view> SplitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    size_t nl = content.find('\n');
    std::string_view line = content.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    content.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view ValueOf(std::string_view line) {
  return line.size() <= kKeyWidth ? std::string_view() : TrimBlanks(line.substr(kKeyWidth));
}

}  // namespace

std::string FolderListDisplay(std::string_view folder_list) {
  std::string out;
  size_t pos = 0;
  while (pos < folder_list.size()) {
    size_t sep = folder_list.find(kFieldSep, pos);
    if (sep == std::string_view::npos) {
      out.append(folder_list.substr(pos));
      break;
    }
    out.append(folder_list.substr(pos, sep - pos));
    out += ';';
    pos = sep + kFieldSep.size();
  }
  return out;
}

std::string DatabaseSizeText(std::string_view size_database, const ShownText& shown) {
  int64_t v;
  if (!TryParseInt64(size_database, v)) return std::string(size_database);
  return v < 1 ? std::string(size_database) : shown.Size(v);
}

std::string ItemsText(std::string_view total_items, const ShownText& shown) {
  return shown.Count(ParseInt64(total_items, 0));
}

std::string LastUpdateTextOf(std::string_view last_update, const ShownText& shown) {
  int64_t v = ParseInt64(last_update, 0);
  return v > 0 ? shown.Moment(v) : std::string();
}

void SetStatus(TDatabaseEntry& row, std::string_view code, const ShownText& shown) {
  row.TypeStatus = std::string(code);
  row.Status = shown.StatusWord(code);
}

namespace {
void Reword(std::string& word, std::string_view code, const ShownText& shown) {
  if (word.empty()) return;
  std::string now = shown.StatusWord(code);
  if (!now.empty()) word = std::move(now);
}
}  // namespace

void RewordStatus(TDatabaseEntry& row, const ShownText& shown) {
  Reword(row.Status, row.TypeStatus, shown);
  row.ScheduledText = shown.ScheduledWord(row.TypeSheduled == "1");
}

void RewordStatus(TSearchDatabaseRow& row, const ShownText& shown) { Reword(row.Status, row.TypeStatus, shown); }

void SetScheduled(TDatabaseEntry& row, bool scheduled, const ShownText& shown) {
  row.ScheduledText = shown.ScheduledWord(scheduled);
  row.TypeSheduled = std::string(scheduled ? "1" : "0");
}

RegistryLoad ParseDataBases(std::string_view content, const ShownText& shown) {
  RegistryLoad load;
  auto lines = SplitLines(content);
  // A record is complete when its 15 value lines are there; the empty 16th may be missing at the end.
  size_t present = lines.size() > kFirstRecordLine ? (lines.size() - kFirstRecordLine + 1) / kRecordLines : 0;
  // A last record cut short keeps the lines it has, so that saving the registry again loses nothing
  // more than the file had already lost.
  size_t cut_lines = lines.size() > kFirstRecordLine ? (lines.size() - kFirstRecordLine) % kRecordLines : 0;
  if (cut_lines == 15) cut_lines = 0;  // only the empty 16th line is missing: a complete record

  // Every complete record present is read, whatever the count line says: a count that is too small
  // must not silently drop the databases after it.
  size_t count = present;
  int64_t counted = -1;
  if (lines.size() < 2 || !TryParseInt64(ValueOf(lines[1]), counted) || counted < 0) {
    if (!content.empty())
      load.warnings.push_back("the count line is not a number; reading the " + std::to_string(present) +
                              " complete records present");
  } else if (static_cast<uint64_t>(counted) > present) {
    load.warnings.push_back("the file counts " + std::to_string(counted) + " databases but holds " +
                            std::to_string(present) + " complete records");
  } else if (static_cast<uint64_t>(counted) < present) {
    load.warnings.push_back("the file counts " + std::to_string(counted) + " databases but holds " +
                            std::to_string(present) + " complete records; all of them are read");
  } else {
    cut_lines = 0;  // the counted records are all there; a stray line after them is not a record
  }

  if (cut_lines >= 2) {
    load.warnings.push_back("database " + std::to_string(count + 1) + " is cut short after " +
                            std::to_string(cut_lines) + " of its 15 lines; the missing fields are empty");
  }
  const size_t records = count + (cut_lines >= 2 ? 1 : 0);
  for (size_t i = 0; i < records; ++i) {
    const size_t first = kFirstRecordLine + kRecordLines * i;
    auto v = [&](size_t k) {
      return first + k < lines.size() ? std::string(ValueOf(lines[first + k])) : std::string();
    };
    TDatabaseEntry e;
    e.Number = std::to_string(i + 1);
    std::string active = v(0);
    if (active == "True") {
      e.Checked = true;
      SetStatus(e, status_code::kQueued, shown);
    }
    e.NameDatabase = v(1);
    e.Include = v(2);
    e.IncludedFolder = FolderListDisplay(e.Include);
    e.Exclude = v(3);
    e.ExcludedFolder = FolderListDisplay(e.Exclude);
    e.TotalItems = v(4);
    e.Items = ItemsText(e.TotalItems, shown);
    e.SizeDatabase = v(5);
    e.DatabaseSize = DatabaseSizeText(e.SizeDatabase, shown);
    e.TimeIndex = v(6);
    e.LastUpdate = v(7);
    e.LastUpdateText = LastUpdateTextOf(e.LastUpdate, shown);
    std::string scheduled = v(8);
    if (scheduled == "True" || scheduled == "False") SetScheduled(e, scheduled == "True", shown);
    e.Every = v(9);
    e.TimeEvery = v(10);
    e.StartDate = v(11);
    e.StartTime = v(12);
    e.RealName = v(13);
    e.ID = v(14);
    for (const std::string* field : {&e.TotalItems, &e.SizeDatabase, &e.LastUpdate}) {
      int64_t ignored;
      if (!field->empty() && !TryParseInt64(*field, ignored))
        load.warnings.push_back("database " + std::to_string(i + 1) + " (" + e.NameDatabase + ") has \"" +
                                *field + "\" where a number belongs; it counts as 0");
    }
    load.rows.push_back(std::move(e));
  }
  load.search_rows = BuildSearchRows(load.rows);
  return load;
}

Result<RegistryLoad> ReadDataBases(const std::string& databases_folder, const ShownText& shown) {
  // Only a missing file is an empty registry. Anything else in its place (a FIFO, a folder, a link)
  // is an error: taken for an empty registry, the next write would replace it and every row with it.
  auto content = ReadCatalogueFile(databases_folder + std::string(kRegistryFileName));
  if (!content) {
    if (content.error().code == ENOENT) return RegistryLoad{};
    return content.error();
  }
  return ParseDataBases(*content, shown);
}

std::string SerializeDataBases(const std::vector<TDatabaseEntry>& rows) {
  std::string out;
  // A value holding a line break would make its record longer than 16 lines and shift every field
  // after it; every control byte of a value is therefore written as "?". The dialogs and qel refuse
  // such values, so only a row read from elsewhere (an archive, a hand-edited file) can hold one.
  auto line = [&](std::string_view a, std::string_view b = {}) {
    out.append(a);
    for (char c : b) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    out.append("\r\n");
  };
  line(kRegistryHeader);
  line("NumberDatabases:", std::to_string(rows.size()));
  line("");
  for (const auto& e : rows) {
    const std::string* values[15] = {nullptr,       &e.NameDatabase, &e.Include,   &e.Exclude,
                                     &e.TotalItems, &e.SizeDatabase, &e.TimeIndex, &e.LastUpdate,
                                     nullptr,       &e.Every,        &e.TimeEvery, &e.StartDate,
                                     &e.StartTime,  &e.RealName,     &e.ID};
    for (int k = 0; k < 15; ++k) {
      if (k == 0)
        line(kKeys[k], e.Checked ? "True" : "False");
      else if (k == 8)
        line(kKeys[k], e.TypeSheduled == "1" ? "True" : "False");
      else
        line(kKeys[k], *values[k]);
    }
    line("");
  }
  return out;
}

Status WriteDataBases(const std::string& databases_folder, const std::vector<TDatabaseEntry>& rows) {
  std::string folder = databases_folder;
  while (folder.size() > 1 && folder.back() == kPathDelim) folder.pop_back();
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
    return Error{"cannot create the databases folder " + databases_folder + ": " + ErrnoText(errno)};
  return WriteFileAtomically(databases_folder + std::string(kRegistryFileName), SerializeDataBases(rows));
}

std::vector<TSearchDatabaseRow> BuildSearchRows(const std::vector<TDatabaseEntry>& rows) {
  std::vector<TSearchDatabaseRow> out;
  for (const auto& e : rows) {
    if (ParseInt64(e.TotalItems, 0) <= 0) continue;
    TSearchDatabaseRow r;
    r.NameDatabase = e.NameDatabase;
    r.Items = e.Items;
    r.RealName = e.RealName;
    r.TotalItems = e.TotalItems;
    out.push_back(std::move(r));
  }
  return out;
}

int CompareDatabaseEntries(const TDatabaseEntry& a, const TDatabaseEntry& b, int column) {
  auto num = [](int64_t x, int64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  switch (column) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 20:
      return CompareTextA(a.Field(column - 1), b.Field(column - 1));
    case 6:
      return num(ParseInt64(a.TotalItems), ParseInt64(b.TotalItems));
    case 7:
      return num(ParseInt64(a.SizeDatabase), ParseInt64(b.SizeDatabase));
    case 8:
      return num(ParseDuration(a.TimeIndex), ParseDuration(b.TimeIndex));
    case 9:
      return num(ParseInt64(a.LastUpdate), ParseInt64(b.LastUpdate));
    default:
      return 0;
  }
}

}  // namespace quelstor
