#include "transfer/import_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <set>

#include "core/atomic_file.h"
#include "core/catalogue_lock.h"
#include "core/pair_swap.h"
#include "core/registry_update.h"
#include "core/text_util.h"
#include "format/name_index_format.h"
#include "indexing/delete_database.h"
#include "transfer/v5_convert.h"
#include "transfer/work_folder.h"
#include "transfer/zip_archive.h"

namespace quelstor {

namespace {

constexpr size_t kKeyWidth = 16;
constexpr size_t kFirstBlockLine = 3;
constexpr size_t kBlockLines = 16;

std::string ValueOf(std::string_view line) {
  return line.size() <= kKeyWidth ? std::string() : std::string(TrimBlanks(line.substr(kKeyWidth)));
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string BaseName(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view s, std::string_view head) {
  if (s.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i)
    if (Lower(s[i]) != Lower(head[i])) return false;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && StartsWithNoCase(s.substr(s.size() - tail.size()), tail);
}

// The endings of the files a database keeps beside its registry row.
constexpr std::string_view kPairExts[] = {".prt", ".dbt"};
constexpr std::string_view kDatabaseFileExts[] = {".prt", ".dbt", ".dbp", ".dbn"};

// Names the databases folder keeps for the program itself: the registry and everything named after
// it (its lock, its journal), the journals of index pairs, temporaries of a write in one step, name
// indexes (one fits only the pair it was written with; the next indexing writes a new one), the
// browser's tree and hidden files. No file of an archive ever lands under one of them.
bool IsReservedName(std::string_view name) {
  return name.empty() || name[0] == '.' || StartsWithNoCase(name, "Databases.") ||
         EndsWithNoCase(name, kSwapJournalSuffix) || EndsWithNoCase(name, kNameIndexExt) ||
         IsTemporaryName(name) || EqualsNoCase(name, kTreeFileName);
}

// A readme travels with the databases it describes: a name that starts with "readme" in any case and
// is neither a name of the program nor a database file.
bool IsReadmeName(std::string_view name) {
  if (!StartsWithNoCase(name, "readme") || IsReservedName(name)) return false;
  for (std::string_view ext : kDatabaseFileExts)
    if (EndsWithNoCase(name, ext)) return false;
  return true;
}

// A file of the work folder that is to land in the databases folder under `name`.
struct Landing {
  std::string from;
  std::string name;
  bool replace;  // current generation: replaces a file of the same name; v5: an existing file stays
};

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

bool IsCurrentGeneration(std::string_view content) {
  const size_t end = content.find_first_of("\r\n");
  return content.substr(0, end) == kRegistryHeader;
}

Result<std::vector<TDatabaseEntry>> ParseArchiveRegistry(std::string_view text, bool v5, const UiText& texts,
                                                         const DisplayFormat& fmt) {
  const std::vector<std::string_view> lines = SplitLines(text);
  const std::string count_text = lines.size() > 1 ? ValueOf(lines[1]) : std::string();
  int64_t count = 0;
  if (!TryParseInt64(count_text, count) || count < 0)
    return Error{"Databases.ini of the archive: \"" + count_text +
                 "\" is an invalid integer (the count of databases)"};
  // A block is there when its 15 value lines are; the empty 16th may be missing at the very end.
  const size_t present =
      lines.size() >= kFirstBlockLine + 15 ? (lines.size() - kFirstBlockLine + 1) / kBlockLines : 0;
  if (static_cast<uint64_t>(count) > present)
    return Error{"Databases.ini of the archive counts " + std::to_string(count) + " databases but holds " +
                 std::to_string(present)};

  std::vector<TDatabaseEntry> rows;
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const size_t first = kFirstBlockLine + kBlockLines * i;
    auto v = [&](size_t k) { return ValueOf(lines[first + k]); };
    TDatabaseEntry e;
    e.NameDatabase = v(1);
    auto number = [&](std::string& field, const std::string& value, const char* key) -> Status {
      field = value;
      int64_t ignored;
      if (TryParseInt64(value, ignored)) return std::nullopt;
      return Error{"Databases.ini of the archive: \"" + value + "\" is an invalid integer (" + key +
                   " of database " + std::to_string(i + 1) + " \"" + e.NameDatabase + "\")"};
    };
    if (v5) {
      e.IncludedFolder = v(2);
      e.Include = Replace(e.IncludedFolder, ";", kFieldSep);
      e.ExcludedFolder = v(3);
      e.Exclude = Replace(e.ExcludedFolder, ";", kFieldSep);
    } else {
      e.Include = v(2);
      e.IncludedFolder = FolderListDisplay(e.Include);
      e.Exclude = v(3);
      e.ExcludedFolder = FolderListDisplay(e.Exclude);
    }
    if (Status bad = number(e.TotalItems, v(4), "TotalItems")) return *bad;
    if (Status bad = number(e.SizeDatabase, v(5), "SizeDatabase")) return *bad;
    if (Status bad = number(e.LastUpdate, v(7), "LastUpdate")) return *bad;
    e.Items = ItemsText(e.TotalItems, fmt);
    e.DatabaseSize = DatabaseSizeText(e.SizeDatabase, fmt);
    e.TimeIndex = v(6);
    e.LastUpdateText = LastUpdateTextOf(e.LastUpdate, fmt);
    const std::string scheduled = v(v5 ? 9 : 8);
    if (scheduled == "True" || scheduled == "False") SetScheduled(e, scheduled == "True", texts);
    const size_t shift = v5 ? 1 : 0;  // v5 blocks keep one more unread line before "Every"
    e.Every = v(9 + shift);
    e.TimeEvery = v(10 + shift);
    e.StartDate = v(11 + shift);
    e.StartTime = v(12 + shift);
    e.RealName = v(13 + shift);
    e.ID = v5 ? std::string(kV5DiskId) : v(14);
    if (!IsPlainFileName(e.RealName))
      return Error{"Databases.ini of the archive: database " + std::to_string(i + 1) + " \"" +
                   e.NameDatabase + "\" has the RealName \"" + e.RealName +
                   "\", which is no plain file name"};
    for (std::string_view ext : kPairExts)
      if (IsReservedName(e.RealName + std::string(ext)))
        return Error{"Databases.ini of the archive: database " + std::to_string(i + 1) + " \"" +
                     e.NameDatabase + "\" has the RealName \"" + e.RealName +
                     "\", whose index files would take names the catalogue keeps for itself"};
    rows.push_back(std::move(e));
  }
  return rows;
}

ImportReport ImportArchive(const AppFolders& folders, const std::string& archive_path, const UiText& texts,
                           const DisplayFormat& fmt, const TransferHooks& hooks) {
  ImportReport report;
  auto log = [&](const std::string& line) {
    if (hooks.log) hooks.log(line);
  };
  auto progress = [&](int position) {
    if (hooks.progress) hooks.progress(position);
  };
  auto moment = [&](std::string_view what) {
    if (hooks.moment) hooks.moment(what);
  };
  std::optional<WorkFolder> work;
  auto fail = [&](Error error) {
    if (work) work->Remove();
    log("Error: " + error.message);
    log("Nothing was imported.");
    progress(0);
    report.added.clear();
    report.error = std::move(error);
    return report;
  };
  auto leave_out = [&](const std::string& name, const std::string& why) {
    report.left_out.push_back(name);
    log("Left out \"" + name + "\": " + why);
  };

  progress(1);
  log(texts.Text("vCap4320"));
  {
    auto made = WorkFolder::Create(folders.temporary, "import");
    if (!made) return fail(made.error());
    work.emplace(std::move(*made));
  }
  const std::string& tmp = work->path();
  moment("work folder made");
  // Every expansion counts against the limit of the archive the user chose: what its .dbp archives
  // hold is written by the same import.
  ExpansionAccount account;
  {
    auto free_bytes = FreeBytesAt(tmp);
    if (!free_bytes) return fail(free_bytes.error());
    account.limit = ExtractionBudget(FileSize(archive_path), *free_bytes);
  }
  if (auto written = ExtractZipArchive(archive_path, tmp, account); !written) return fail(written.error());
  log(texts.Text("vCap4330"));
  moment("extracted");

  std::vector<TDatabaseEntry> rows;
  std::vector<Landing> landings;
  const std::string registry_path = tmp + std::string(kRegistryFileName);
  if (!IsRegularFile(registry_path)) {
    auto files = ListFiles(tmp, /*recursive=*/true);
    if (!files) return fail(files.error());
    for (const std::string& rel : *files) leave_out(rel, "the archive holds no Databases.ini");
  } else {
    auto content = ReadWholeFile(registry_path);
    if (!content) return fail(content.error());
    report.v5 = !IsCurrentGeneration(*content);
    if (report.v5) *content = ReencodeV5Text(*content);
    progress(2);
    log(texts.Text("vCap4340"));
    auto parsed = ParseArchiveRegistry(*content, report.v5, texts, fmt);
    if (!parsed) return fail(parsed.error());
    rows = std::move(*parsed);
    std::set<std::string> pair_names;  // the index files of the rows the import adds
    for (const TDatabaseEntry& e : rows)
      for (std::string_view ext : kPairExts) pair_names.insert(e.RealName + std::string(ext));

    if (report.v5) {
      // The four stages work on the files in the work folder; the files land under the registry lock.
      struct Stage {
        int position;
        const char* caption_key;
        const char* ext;
        const char* line_key;
        bool convert;
      };
      constexpr Stage kStages[] = {{3, "vCap4350", ".prt", "vCap4390", false},
                                   {4, "vCap4360", ".dbt", "vCap4410", false},
                                   {5, "vCap4370", ".prt", "vCap4390", true},
                                   {6, "vCap4380", ".dbt", "vCap4410", true}};
      for (const Stage& stage : kStages) {
        progress(stage.position);
        log(texts.Text(stage.caption_key));
        auto listed = ListFiles(tmp, /*recursive=*/true);
        if (!listed) return fail(listed.error());
        size_t n = 0;
        for (const std::string& rel : *listed) {
          if (!EndsWith(rel, stage.ext)) continue;
          const std::string path = tmp + rel;
          if (!stage.convert) {
            if (Status failed = ReencodeV5File(path)) return fail(*failed);
          } else {
            auto text = ReadWholeFile(path);
            if (!text) return fail(text.error());
            std::string converted;
            if (stage.ext == std::string_view(".prt")) {
              converted = ConvertV5Prt(*text);
            } else {
              auto dbt = ConvertV5Dbt(*text);
              if (!dbt) return fail(Error{rel + " of the archive: " + dbt.error().message});
              converted = std::move(*dbt);
            }
            if (Status failed = WriteFileAtomically(path, converted)) return fail(*failed);
          }
          log(texts.Text(stage.line_key) + " " + std::to_string(n++));
        }
      }
    }

    progress(7);
    log(texts.Text("vCap4420"));
    std::set<std::string> unpacked;  // the .dbp archives at the root, whose content is judged instead
    if (!report.v5) {
      auto direct = ListFiles(tmp, /*recursive=*/false);
      if (!direct) return fail(direct.error());
      std::vector<std::string> inner;
      uint64_t declared = 0;
      for (const std::string& name : *direct) {
        if (!EndsWith(name, ".dbp")) continue;
        auto size = DeclaredZipSize(tmp + name);
        if (!size) return fail(size.error());
        declared = *size > UINT64_MAX - declared ? UINT64_MAX : declared + *size;
        inner.push_back(name);
        unpacked.insert(name);
      }
      // All of them are judged before the first is unpacked; each is still held to what is left.
      if (declared > account.limit - std::min(account.used, account.limit))
        return fail(
            Error{BaseName(archive_path) + " would expand to more than " + std::to_string(account.limit) +
                  " bytes with the .dbp archives it holds (the free space, or " +
                  std::to_string(kMaxExpansionRatio) + " times its own size); nothing was extracted"});
      for (const std::string& name : inner)
        if (auto written = ExtractZipArchive(tmp + name, tmp, account); !written)
          return fail(written.error());
    }

    auto files = ListFiles(tmp, /*recursive=*/true);
    if (!files) return fail(files.error());
    std::set<std::string> landing_names;
    for (const std::string& rel : *files) {
      if (rel == kRegistryFileName || unpacked.count(rel)) continue;
      const std::string name = BaseName(rel);
      if (report.v5) {
        if (!pair_names.count(name))
          leave_out(rel, "a v5 archive brings only the index files of the databases it registers");
        else if (!landing_names.insert(name).second)
          leave_out(rel, "another file of the archive has that name and comes first");
        else
          landings.push_back({tmp + rel, name, false});
      } else if (rel != name) {
        leave_out(rel, "it lies in a folder of the archive");
      } else if (IsReservedName(name)) {
        leave_out(name, "the databases folder keeps that name for the program");
      } else if (pair_names.count(name) || IsReadmeName(name)) {
        landings.push_back({tmp + name, name, true});
      } else {
        leave_out(name, "it is no index file of a database the archive registers");
      }
    }
  }

  // Every file that is to land is on disk before the lock is taken, so that the lock is held only
  // for renames.
  for (const Landing& l : landings)
    if (Status failed = SyncFile(l.from)) return fail(*failed);

  log(texts.Text("vCap4430"));
  std::vector<std::string> kept;  // v5 files whose name the databases folder holds already
  struct Made {
    std::string path, target;
    dev_t dev;
    ino_t ino;
  };
  std::vector<Made> made;
  auto written = UpdateCatalogue(
      folders.databases, texts, fmt,
      [&](std::vector<TDatabaseEntry>& on_disk, CatalogueFileChanges& changes) -> Status {
        moment("lock taken");
        kept.clear();
        made.clear();
        std::set<std::string> stale_name_indexes;
        for (const Landing& l : landings) {
          const std::string target = folders.databases + l.name;
          // A run writing this database would swap its own pair over the one landed here.
          if (!IsReadmeName(l.name) &&
              DatabaseBeingIndexed(folders.databases, std::string_view(l.name).substr(0, l.name.size() - 4)))
            return Error{"the database " + l.name.substr(0, l.name.size() - 4) +
                         " is being indexed by another run; import again when that run has ended"};
          struct stat st;
          if (!l.replace && ::lstat(target.c_str(), &st) == 0) {
            kept.push_back(l.name);
            continue;
          }
          auto temporary = CreateTemporaryBeside(target);
          if (!temporary) return temporary.error();
          changes.files.push_back(std::move(*temporary));
          TemporaryFile& t = changes.files.back();
          if (::rename(l.from.c_str(), t.path.c_str()) == 0) {
            ::close(t.fd);  // the file renamed in its place was flushed above
            t.fd = -1;
          } else if (errno == EXDEV) {
            if (Status failed = CopyFileToDescriptor(l.from, t.fd, target)) return failed;
          } else {
            return Error{"cannot move " + l.from + " to " + t.path + ": " + ErrnoText(errno)};
          }
          if (::lstat(t.path.c_str(), &st) == 0) made.push_back({t.path, target, st.st_dev, st.st_ino});
          if (l.replace && !IsReadmeName(l.name))
            stale_name_indexes.insert(l.name.substr(0, l.name.size() - 4) + std::string(kNameIndexExt));
          moment("temporary made");
        }
        for (const std::string& name : stale_name_indexes) changes.removals.push_back(name);
        report.added.clear();
        for (const TDatabaseEntry& row : rows) {
          TDatabaseEntry e = row;
          e.Number = std::to_string(on_disk.size() + 1);
          on_disk.push_back(e);
          report.added.push_back(std::move(e));
        }
        return std::nullopt;
      });
  if (!written) {
    // Once the journal is written the swap is finished by whoever takes the lock next: the import is
    // then in the catalogue, whatever went wrong after.
    auto is_made = [&](const std::string& path, const Made& m) {
      struct stat st;
      return ::lstat(path.c_str(), &st) == 0 && st.st_dev == m.dev && st.st_ino == m.ino;
    };
    bool journal_written = SwapPending(folders.databases, kCatalogueSwapName);
    for (const Made& m : made)
      journal_written = journal_written || is_made(m.path, m) || is_made(m.target, m);
    if (!journal_written) return fail(written.error());
    log("Error: " + written.error().message);
    if (auto lock = RegistryLock::Acquire(folders.databases);
        lock && !SwapPending(folders.databases, kCatalogueSwapName))
      log("The import was finished from its journal.");
    else
      log("The import is in the catalogue's journal and will be finished by the next change of the "
          "catalogue.");
  }
  report.imported = true;
  for (const std::string& name : kept)
    log("Kept the existing \"" + name + "\": the files of a v5 archive never replace an index file");
  if (Status failed = work->Remove()) log("Error: " + failed->message);
  log("");
  log(texts.Text("vCap4440"));
  log("");
  progress(0);
  return report;
}

}  // namespace quelstor
