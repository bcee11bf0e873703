/*
 * Stores how runs ended, one line per RealName with a status code and an end moment, in a text
 * file in the databases folder. Reading is lenient: an unreadable or foreign file gives no
 * outcomes and a malformed line is skipped. Writing applies the same name and code checks, so the
 * parser accepts the lines it produces. The file is either written directly or prepared as a
 * temporary for a later swap, and ApplyRunOutcomes puts the codes back on loaded rows.
 */
#include "core/run_outcomes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "core/catalogue_file.h"
#include "core/registry.h"
#include "core/text_util.h"

namespace quelstor {

namespace {

// Far more than any catalogue's outcomes take; a larger file is not this program's.
constexpr size_t kMaxFileBytes = 4u << 20;

// A tab in a name would add a field to its line and a line break would split it.
bool FitsOnALine(std::string_view name) {
  return !name.empty() && name.find_first_of("\t\r\n") == std::string_view::npos;
}

// Joined without a delimiter, so the folder must already end in one.
std::string PathIn(const std::string& databases_folder) {
  return databases_folder + std::string(kRunOutcomesFileName);
}

// Only writers holding the exclusive registry lock make temporaries of the file, so one seen now is
// what a killed writer left.
void RemoveDeadTemporaries(const std::string& databases_folder) {
  // Matching on the target leaves temporaries of other files alone; they may be waiting for the
  // same swap.
  RemoveLeftoverTemporaries(databases_folder,
                            [](const std::string& target) { return target == kRunOutcomesFileName; });
}

// Whether the file may be put in place: nothing is there, or a regular file. Anything else (a folder,
// a FIFO, a link) is left alone, and the outcomes are not kept: a swap must never stall on them.
Status Replaceable(const std::string& path) {
  struct stat st;
  // lstat does not follow a link, so a link to a regular file is still refused below.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Error{path + ": " + ErrnoText(errno)};
  }
  if (!S_ISREG(st.st_mode)) return Error{path + ": not a regular file"};
  return std::nullopt;
}

}  // namespace

// Accepts codes that a run ends with. A passing state such as kQueued is refused and so does not
// outlive the session through this file.
bool IsRunOutcomeCode(std::string_view code) {
  return code == status_code::kStopped || code == status_code::kDifferentDisk ||
         code == status_code::kPathNotFound || code == status_code::kScheduledCompleted ||
         code == status_code::kCompleted;
}

RunOutcomes ParseRunOutcomes(std::string_view text) {
  RunOutcomes outcomes;
  size_t pos = 0;
  bool header = true;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a line feed is still read: `end` becomes the size and `pos` moves past
    // it, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (header) {
      // Under another header the layout of the lines is unknown, so the whole file counts as
      // empty.
      if (line != kRunOutcomesHeader) return {};
      header = false;
      continue;
    }
    const size_t tab1 = line.find('\t');
    // A missing first tab is passed on as npos; searching from npos + 1 would wrap to 0. A line
    // needs exactly two tabs: in "db\tX\t12" they are at 2 and 4, giving "db", "X" and 12.
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) continue;
    std::string_view name = line.substr(0, tab1);
    std::string_view code = line.substr(tab1 + 1, tab2 - tab1 - 1);
    int64_t moment = 0;
    if (!FitsOnALine(name) || !IsRunOutcomeCode(code) || !TryParseInt64(line.substr(tab2 + 1), moment))
      continue;
    // When a name occurs twice, the later line wins.
    outcomes[std::string(name)] = RunOutcome{std::string(code), moment};
  }
  return outcomes;
}

std::string SerializeRunOutcomes(const RunOutcomes& outcomes) {
  std::string text(kRunOutcomesHeader);
  text += '\n';
  for (const auto& [name, outcome] : outcomes) {
    if (!FitsOnALine(name) || !IsRunOutcomeCode(outcome.code)) continue;
    text += name + '\t' + outcome.code + '\t' + std::to_string(outcome.end) + '\n';
  }
  return text;
}

RunOutcomes ReadRunOutcomes(const std::string& databases_folder) {
  auto text = ReadCatalogueFile(PathIn(databases_folder));
  if (!text || text->size() > kMaxFileBytes) return {};
  return ParseRunOutcomes(*text);
}

void KeepOutcomesOf(const std::vector<TDatabaseEntry>& rows, RunOutcomes& outcomes) {
  // The views point into `rows`, which must stay unchanged while the set is in use.
  std::set<std::string_view> names;
  for (const auto& r : rows) names.insert(r.RealName);
  std::erase_if(outcomes, [&](const auto& entry) { return !names.contains(entry.first); });
}

Status WriteRunOutcomes(const std::string& databases_folder, const RunOutcomes& outcomes) {
  RemoveDeadTemporaries(databases_folder);
  if (Status st = Replaceable(PathIn(databases_folder))) return st;
  // No outcomes means no file. One that is already gone counts as success.
  if (outcomes.empty()) {
    if (::unlink(PathIn(databases_folder).c_str()) != 0 && errno != ENOENT)
      return Error{PathIn(databases_folder) + ": " + ErrnoText(errno)};
    return std::nullopt;
  }
  return WriteFileAtomically(PathIn(databases_folder), SerializeRunOutcomes(outcomes));
}

// Unlike WriteRunOutcomes, empty outcomes still give a file here, holding just the header. The
// caller puts the temporary in place.
Result<TemporaryFile> RunOutcomesTemporary(const std::string& databases_folder, const RunOutcomes& outcomes) {
  RemoveDeadTemporaries(databases_folder);
  if (Status st = Replaceable(PathIn(databases_folder))) return *st;
  return WriteTemporaryBeside(PathIn(databases_folder), SerializeRunOutcomes(outcomes));
}

// Replaces the status that loading gave, such as Queued on a ticked row. Rows without an outcome
// keep theirs, and rows sharing a RealName get the same one.
void ApplyRunOutcomes(std::vector<TDatabaseEntry>& rows, const RunOutcomes& outcomes,
                      const ShownText& shown) {
  if (outcomes.empty()) return;
  for (auto& row : rows)
    if (auto it = outcomes.find(row.RealName); it != outcomes.end()) SetStatus(row, it->second.code, shown);
}

}  // namespace quelstor
