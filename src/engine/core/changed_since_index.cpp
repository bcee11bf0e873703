#include "core/changed_since_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/atomic_file.h"
#include "core/catalogue_file.h"
#include "core/catalogue_lock.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "core/text_util.h"

namespace quelstor {

namespace {

constexpr size_t kMaxFileBytes = 4u << 20;  // far more than any catalogue's marks take

std::string PathIn(const std::string& databases_folder) {
  return databases_folder + std::string(kChangedSinceIndexFileName);
}

bool FitsOnALine(std::string_view name) {
  return !name.empty() && name.find_first_of("\t\r\n") == std::string_view::npos;
}

// The marks of `marks` that still hold for a row of `rows`.
ChangedMarks Holding(const ChangedMarks& marks, const std::vector<TDatabaseEntry>& rows) {
  ChangedMarks kept;
  for (const TDatabaseEntry& row : rows) {
    auto it = marks.find(row.RealName);
    if (it != marks.end() && MarkStillHolds(row, it->second)) kept.insert(*it);
  }
  return kept;
}

}  // namespace

ChangedMarks ParseChangedMarks(std::string_view text) {
  ChangedMarks marks;
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty() || lines.front() != kChangedSinceIndexHeader) return {};
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view name = line.substr(0, tab);
    int64_t moment = 0;
    if (!FitsOnALine(name) || !TryParseInt64(line.substr(tab + 1), moment) || moment <= 0) continue;
    marks[std::string(name)] = moment;
  }
  return marks;
}

std::string SerializeChangedMarks(const ChangedMarks& marks) {
  std::string text(kChangedSinceIndexHeader);
  text += '\n';
  for (const auto& [name, moment] : marks)
    if (FitsOnALine(name) && moment > 0) text += name + '\t' + std::to_string(moment) + '\n';
  return text;
}

bool MarkStillHolds(const TDatabaseEntry& row, int64_t mark) {
  // A database never indexed has no catalogue to be wrong; the next index made after the change
  // (a later LastUpdate) brings it up to date. An index ending in the very second of the change may
  // have walked the folder before it, so it does not clear the mark.
  if (row.TimeIndex == "-") return false;
  const int64_t indexed = ParseInt64(row.LastUpdate, 0);
  return indexed > 0 && indexed <= mark;
}

ChangedMarks ReadChangedMarks(const std::string& databases_folder, const std::vector<TDatabaseEntry>& rows) {
  auto text = ReadCatalogueFile(PathIn(databases_folder));
  if (!text || text->size() > kMaxFileBytes) return {};
  return Holding(ParseChangedMarks(*text), rows);
}

Result<ChangedMarks> MarkChangedSinceIndex(const std::string& databases_folder,
                                           const std::vector<std::string>& real_names, int64_t now,
                                           const ShownText& shown) {
  auto lock = RegistryLock::Acquire(databases_folder);
  if (!lock) return lock.error();
  // Only writers holding the exclusive lock make temporaries of the file: one seen now is dead.
  RemoveLeftoverTemporaries(databases_folder,
                            [](const std::string& target) { return target == kChangedSinceIndexFileName; });
  auto registry = ReadDataBases(databases_folder, shown);
  if (!registry) return registry.error();
  ChangedMarks marks = ReadChangedMarks(databases_folder, registry->rows);
  for (const std::string& name : real_names) {
    if (marks.count(name) || FindByRealName(registry->rows, name) < 0) continue;
    marks[name] = now;
  }
  marks = Holding(marks, registry->rows);
  const std::string path = PathIn(databases_folder);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Error{path + ": not a regular file"};
  if (marks.empty()) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Error{path + ": " + ErrnoText(errno)};
    return marks;
  }
  if (Status failed = WriteFileAtomically(path, SerializeChangedMarks(marks))) return *failed;
  return marks;
}

}  // namespace quelstor
