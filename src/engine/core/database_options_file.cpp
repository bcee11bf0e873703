/*
 * Turns the text of the options file into a table of lines and back, and prepares changes of that
 * file to land together with the registry. Parse splits the text and hands each line to ParseLine,
 * callers change the table through Set and Remove, and Serialize writes it out in table order. The
 * Stage functions put nothing in place themselves: they add a temporary or a removal to the
 * caller's CatalogueFileChanges. What Serialize writes has to read back as an equal table, since
 * StageOptionsFile compares parsed tables to decide whether to write.
 */
#include "core/database_options_file.h"

#include <cerrno>

#include "core/atomic_file.h"
#include "core/catalogue_file.h"
#include "core/catalogue_names.h"

namespace quelstor {

namespace {

constexpr std::string_view kHeader =
    "# Quelstor: options of each database, one line each: RealName, then key=value fields, tab-separated\n";

constexpr std::string_view kPreviewsKey = "previews";
constexpr std::string_view kHashesKey = "hashes";
constexpr std::string_view kOnConnectKey = "on-connect";
constexpr std::string_view kThumbnailersKey = "thumbnailers";

// A RealName the file can hold on one line and that names a file of the databases folder.
bool StorableName(std::string_view name) {
  // A tab, CR or LF would break the line apart, and a leading '#' would make Parse take it for a
  // comment. Refusing '=' also rejects a line that starts with a field such as "previews=on" where
  // its RealName belongs.
  return IsPlainFileName(name) && name.find_first_of("\t\r\n=#") == std::string_view::npos;
}

std::optional<bool> ParseSwitch(std::string_view v) {
  if (v == "on") return true;
  if (v == "off") return false;
  return std::nullopt;
}

bool HasControl(std::string_view s) {
  // Unsigned, because as negative signed chars the UTF-8 bytes from 0x80 up would count as control
  // characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool Known(std::string_view key) {
  return key == kPreviewsKey || key == kHashesKey || key == kOnConnectKey || key == kThumbnailersKey;
}

DatabaseOptionsLine ParseLine(std::string_view line, bool& ok) {
  DatabaseOptionsLine out;
  ok = false;
  size_t tab = line.find('\t');
  std::string_view name = line.substr(0, tab);
  if (!StorableName(name)) return out;
  out.real_name = std::string(name);
  while (tab != std::string_view::npos) {
    const size_t start = tab + 1;
    tab = line.find('\t', start);
    std::string_view field = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    // The first '=' splits the field, so a value may hold more of them: "a=b=c" gives the key "a"
    // and the value "b=c".
    const size_t eq = field.find('=');
    if (eq == 0 || eq == std::string_view::npos) continue;  // not key=value: dropped
    std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
    if (key == kPreviewsKey) {
      // An unknown value turns the option off even when an earlier field of the same line had
      // turned it on: the last field of a known key counts.
      out.switches.previews = ParseSwitch(value).value_or(false);
    } else if (key == kHashesKey) {
      out.switches.hashes = ParseSwitch(value).value_or(false);
    } else if (key == kOnConnectKey) {
      out.switches.on_connect = ParseOnConnectAge(value);
    } else if (key == kThumbnailersKey) {
      out.switches.thumbnailers = ParseSwitch(value).value_or(false);
    } else if (!HasControl(field)) {  // a stray CR would not survive a rewrite
      out.other_fields.emplace_back(std::string(key), std::string(value));
    }
  }
  ok = true;
  return out;
}

}  // namespace

std::optional<OnConnectAge> ParseOnConnectAge(std::string_view text) {
  if (text == "0") return OnConnectAge{0, "0"};
  // The shortest age is one digit and a unit, the longest nine digits and a unit. "off" passes
  // this check but ends in no known unit, so it gives no age; that is how the "off" of
  // OnConnectField reads back as off.
  if (text.size() < 2 || text.size() > 10) return std::nullopt;
  const char unit = text.back();
  int64_t per = unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
  if (per == 0) return std::nullopt;
  std::string_view digits = text.substr(0, text.size() - 1);
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');  // at most 9 digits: no overflow
  }
  if (n == 0) return OnConnectAge{0, "0"};
  // "007d" becomes 604800 seconds with the text "7d". The unit stays as typed: "60m" and "1h" are
  // both 3600 seconds but compare as different, because the text takes part in the comparison.
  return OnConnectAge{n * per, std::to_string(n) + unit};
}

OnConnectAge DefaultOnConnectAge() {
  // Has to equal what ParseOnConnectAge gives for "1d", or a table holding it would no longer be
  // equal after a write and a read.
  return OnConnectAge{86400, "1d"};
}

std::string DatabaseSwitches::PreviewsField() const {
  return std::string(kPreviewsKey) + (previews ? "=on" : "=off");
}

std::string DatabaseSwitches::HashesField() const {
  return std::string(kHashesKey) + (hashes ? "=on" : "=off");
}

std::string DatabaseSwitches::OnConnectField() const {
  return std::string(kOnConnectKey) + "=" + (on_connect ? on_connect->text : std::string("off"));
}

DatabaseSwitches DatabaseOptionsTable::Get(std::string_view real_name) const {
  for (const auto& line : lines_)
    if (line.real_name == real_name) return line.switches;
  return {};
}

void DatabaseOptionsTable::Set(const std::string& real_name, const DatabaseSwitches& switches) {
  if (!StorableName(real_name)) return;  // registry rows never carry such a RealName
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->real_name != real_name) continue;
    it->switches = switches;
    // A line that says no more than a missing one goes, while fields of unknown keys keep it even
    // with every option off. The erase invalidates the iterator, so the return must follow at
    // once.
    if (it->switches == DatabaseSwitches{} && it->other_fields.empty()) lines_.erase(it);
    return;
  }
  if (switches == DatabaseSwitches{}) return;  // every option off: no line needed
  lines_.push_back({real_name, switches, {}});
}

bool DatabaseOptionsTable::Remove(std::string_view real_name) {
  return std::erase_if(lines_, [&](const DatabaseOptionsLine& l) { return l.real_name == real_name; }) > 0;
}

DatabaseOptionsTable DatabaseOptionsTable::Parse(std::string_view text) {
  DatabaseOptionsTable table;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    bool ok = false;
    DatabaseOptionsLine parsed = ParseLine(line, ok);
    if (!ok) continue;
    table.Remove(parsed.real_name);  // the last line of a RealName counts
    table.lines_.push_back(std::move(parsed));
  }
  return table;
}

std::string DatabaseOptionsTable::Serialize() const {
  std::string text(kHeader);
  for (const auto& line : lines_) {
    text += line.real_name;
    for (const std::string& f :
         {line.switches.PreviewsField(), line.switches.HashesField(), line.switches.OnConnectField()})
      text.append("\t").append(f);
    if (line.switches.thumbnailers) text.append("\t").append(kThumbnailersKey).append("=on");
    for (const auto& [key, value] : line.other_fields)
      if (!Known(key)) text.append("\t").append(key).append("=").append(value);
    text += '\n';
  }
  return text;
}

std::string OptionsFilePath(const std::string& databases_folder) {
  return databases_folder + std::string(kOptionsFileName);
}

DatabaseOptionsTable ReadOptionsFile(const std::string& databases_folder) {
  auto text = ReadCatalogueFile(OptionsFilePath(databases_folder));
  if (!text) return {};
  return DatabaseOptionsTable::Parse(*text);
}

Status StageOptionsFile(const std::string& databases_folder, const DatabaseOptionsTable& table,
                        CatalogueFileChanges& changes) {
  const std::string path = OptionsFilePath(databases_folder);
  auto text = ReadCatalogueFile(path);
  const bool present = text || text.error().code != ENOENT;
  // Compared as tables, not as text: comments, line endings or skipped lines alone cause no
  // rewrite, and they stay in the file until the table really changes.
  if (text && DatabaseOptionsTable::Parse(*text) == table) return Status();
  if (table.empty()) {
    if (present) changes.removals.emplace_back(kOptionsFileName);
    return Status();
  }
  auto tmp = WriteTemporaryBeside(path, table.Serialize());
  if (!tmp) return tmp.error();
  changes.files.push_back(std::move(*tmp));
  return Status();
}

Status StageOptionsRemoval(const std::string& databases_folder, std::string_view real_name,
                           CatalogueFileChanges& changes) {
  DatabaseOptionsTable table = ReadOptionsFile(databases_folder);
  if (!table.Remove(real_name)) return Status();
  return StageOptionsFile(databases_folder, table, changes);
}

Result<RegistryLoad> UpdateRegistryAndOptions(const std::string& databases_folder, const ShownText& shown,
                                              const RegistryOptionsChange& change) {
  return UpdateCatalogue(databases_folder, shown,
                         [&](std::vector<TDatabaseEntry>& rows, CatalogueFileChanges& changes) -> Status {
                           // Read inside the callback, where the lock is held: a table read before
                           // the call could miss another process's change and then overwrite it.
                           DatabaseOptionsTable table = ReadOptionsFile(databases_folder);
                           if (Status failed = change(rows, table)) return failed;
                           return StageOptionsFile(databases_folder, table, changes);
                         });
}

}  // namespace quelstor
