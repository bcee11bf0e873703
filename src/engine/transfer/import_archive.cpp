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
#include "core/catalogue_names.h"
#include "core/pair_swap.h"
#include "core/registry_update.h"
#include "core/text_util.h"
#include "format/name_index_format.h"
#include "indexing/delete_database.h"
#include "previews/preview_blob.h"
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

std::string BaseName(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

// The endings of an index pair, the files an import lands for each row it adds.
constexpr std::string_view kPairExts[] = {".prt", ".dbt"};

// Names the databases folder keeps for the program itself: the registry and everything named after
// it (its lock, its journal), the journals of index pairs, temporaries of a write in one step, name
// indexes (one fits only the pair it was written with; the next indexing writes a new one), the
// browser's tree and hidden files. No file of an archive ever lands under one of them.
bool IsReservedName(std::string_view name) {
  return name.empty() || name[0] == '.' || StartsWithFolded(name, "Databases.") ||
         EndsWithFolded(name, kSwapJournalSuffix) || EndsWithFolded(name, kNameIndexExt) ||
         IsTemporaryName(name) ||
         (name.size() == kTreeFileName.size() && StartsWithFolded(name, kTreeFileName));
}

// A readme travels with the databases it describes: a name that starts with "readme" in any case and
// is neither a name of the program nor a database file.
bool IsReadmeName(std::string_view name) {
  if (!HasReadmePrefix(name) || IsReservedName(name)) return false;
  for (std::string_view ext : kDatabaseFileExts)
    if (EndsWithFolded(name, ext)) return false;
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

Result<std::vector<TDatabaseEntry>> ParseArchiveRegistry(std::string_view text, bool v5,
                                                         const ShownText& shown) {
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
    e.Items = ItemsText(e.TotalItems, shown);
    e.DatabaseSize = DatabaseSizeText(e.SizeDatabase, shown);
    e.TimeIndex = v(6);
    e.LastUpdateText = LastUpdateTextOf(e.LastUpdate, shown);
    const std::string scheduled = v(v5 ? 9 : 8);
    if (scheduled == "True" || scheduled == "False") SetScheduled(e, scheduled == "True", shown);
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

namespace {

// One import, step by step. Every step that fails returns its error, and Import then removes the
// work folder and reports that nothing was imported; once the catalogue's journal holds the import,
// it is in the catalogue whatever fails after.
class Importer {
 public:
  Importer(const AppFolders& folders, const TableWords& words, const TransferHooks& hooks)
      : folders_(folders), words_(words), texts_(words.texts()), hooks_(hooks) {}

  ImportReport Import(const std::string& archive_path) {
    Progress(1);
    Log(texts_.Text("vCap4320"));
    if (Status st = Extract(archive_path)) return Fail(*st);
    if (!IsRegularFile(tmp() + std::string(kRegistryFileName))) {
      if (Status st = LeaveEverythingOut()) return Fail(*st);
    } else {
      if (Status st = ReadRegistry()) return Fail(*st);
      if (report_.v5) {
        if (Status st = ConvertV5Files()) return Fail(*st);
      }
      Progress(7);
      Log(texts_.Text("vCap4420"));
      if (!report_.v5) {
        if (Status st = UnpackDbpArchives(archive_path)) return Fail(*st);
      }
      if (Status st = ChooseLandings()) return Fail(*st);
    }
    // Every file that is to land is on disk before the lock is taken, so that the lock is held only
    // for renames.
    for (const Landing& l : landings_)
      if (Status failed = SyncFile(l.from)) return Fail(*failed);

    Log(texts_.Text("vCap4430"));
    if (Status st = Land()) {
      if (!JournalWritten()) return Fail(*st);
      Log("Error: " + st->message);
      if (auto lock = RegistryLock::Acquire(folders_.databases);
          lock && !SwapPending(folders_.databases, kCatalogueSwapName))
        Log("The import was finished from its journal.");
      else
        Log("The import is in the catalogue's journal and will be finished by the next change of the "
            "catalogue.");
    }
    report_.imported = true;
    for (const std::string& name : kept_)
      Log("Kept the existing \"" + name + "\": the files of a v5 archive never replace an index file");
    if (Status failed = work_->Remove()) Log("Error: " + failed->message);
    Log("");
    Log(texts_.Text("vCap4440"));
    Log("");
    Progress(0);
    return std::move(report_);
  }

 private:
  // A file written by the landing, known by its identity: the journal may have moved it on already.
  struct Made {
    std::string path, target;
    dev_t dev;
    ino_t ino;
  };

  void Log(const std::string& line) {
    if (hooks_.log) hooks_.log(line);
  }
  void Progress(int position) {
    if (hooks_.progress) hooks_.progress(position);
  }
  void Moment(std::string_view what) {
    if (hooks_.moment) hooks_.moment(what);
  }
  const std::string& tmp() const { return work_->path(); }

  ImportReport Fail(Error error) {
    if (work_) work_->Remove();
    Log("Error: " + error.message);
    Log("Nothing was imported.");
    Progress(0);
    report_.added.clear();
    report_.error = std::move(error);
    return std::move(report_);
  }

  void LeaveOut(const std::string& name, const std::string& why) {
    report_.left_out.push_back(name);
    Log("Left out \"" + name + "\": " + why);
  }

  // Makes the work folder and unpacks the archive into it. Every expansion counts against the limit
  // of the archive the user chose: what its .dbp archives hold is written by the same import.
  Status Extract(const std::string& archive_path) {
    auto made = WorkFolder::Create(folders_.temporary, "import");
    if (!made) return made.error();
    work_.emplace(std::move(*made));
    Moment("work folder made");
    auto free_bytes = FreeBytesAt(tmp());
    if (!free_bytes) return free_bytes.error();
    account_.limit = ExtractionBudget(FileSize(archive_path), *free_bytes);
    if (auto written = ExtractZipArchive(archive_path, tmp(), account_); !written) return written.error();
    Log(texts_.Text("vCap4330"));
    Moment("extracted");
    return std::nullopt;
  }

  // An archive without Databases.ini brings nothing.
  Status LeaveEverythingOut() {
    auto files = ListFiles(tmp(), /*recursive=*/true);
    if (!files) return files.error();
    for (const std::string& rel : *files) LeaveOut(rel, "the archive holds no Databases.ini");
    return std::nullopt;
  }

  Status ReadRegistry() {
    auto content = ReadWholeFile(tmp() + std::string(kRegistryFileName));
    if (!content) return content.error();
    report_.v5 = !IsCurrentGeneration(*content);
    if (report_.v5) *content = ReencodeV5Text(*content);
    Progress(2);
    Log(texts_.Text("vCap4340"));
    auto parsed = ParseArchiveRegistry(*content, report_.v5, words_);
    if (!parsed) return parsed.error();
    rows_ = std::move(*parsed);
    for (const TDatabaseEntry& e : rows_) {
      for (std::string_view ext : kPairExts) pair_names_.insert(e.RealName + std::string(ext));
      // An archive exported with its previews carries each database's previews file; it is used only
      // when it belongs to the pair beside it, which it does when both came from one export.
      if (!report_.v5) pair_names_.insert(e.RealName + std::string(kPreviewsSuffix));
    }
    return std::nullopt;
  }

  // The four stages work on the files in the work folder; the files land under the registry lock.
  Status ConvertV5Files() {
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
      Progress(stage.position);
      Log(texts_.Text(stage.caption_key));
      auto listed = ListFiles(tmp(), /*recursive=*/true);
      if (!listed) return listed.error();
      size_t n = 0;
      for (const std::string& rel : *listed) {
        if (!EndsWith(rel, stage.ext)) continue;
        const std::string path = tmp() + rel;
        if (!stage.convert) {
          if (Status failed = ReencodeV5File(path)) return failed;
        } else {
          auto text = ReadWholeFile(path);
          if (!text) return text.error();
          std::string converted;
          if (stage.ext == std::string_view(".prt")) {
            converted = ConvertV5Prt(*text);
          } else {
            auto dbt = ConvertV5Dbt(*text);
            if (!dbt) return Error{rel + " of the archive: " + dbt.error().message};
            converted = std::move(*dbt);
          }
          if (Status failed = WriteFileAtomically(path, converted)) return failed;
        }
        Log(texts_.Text(stage.line_key) + " " + std::to_string(n++));
      }
    }
    return std::nullopt;
  }

  // The .dbp archives at the root of the archive are unpacked beside it, and then judged by what they
  // held. All of them are judged before the first is unpacked; each is still held to what is left.
  Status UnpackDbpArchives(const std::string& archive_path) {
    auto direct = ListFiles(tmp(), /*recursive=*/false);
    if (!direct) return direct.error();
    std::vector<std::string> inner;
    uint64_t declared = 0;
    for (const std::string& name : *direct) {
      if (!EndsWith(name, ".dbp")) continue;
      auto size = DeclaredZipSize(tmp() + name);
      if (!size) return size.error();
      declared = *size > UINT64_MAX - declared ? UINT64_MAX : declared + *size;
      inner.push_back(name);
      unpacked_.insert(name);
    }
    if (declared > account_.limit - std::min(account_.used, account_.limit))
      return Error{BaseName(archive_path) + " would expand to more than " + std::to_string(account_.limit) +
                   " bytes with the .dbp archives it holds (the free space, or " +
                   std::to_string(kMaxExpansionRatio) + " times its own size); nothing was extracted"};
    for (const std::string& name : inner)
      if (auto written = ExtractZipArchive(tmp() + name, tmp(), account_); !written) return written.error();
    return std::nullopt;
  }

  // Which files of the work folder land in the databases folder, and why each other one does not.
  Status ChooseLandings() {
    auto files = ListFiles(tmp(), /*recursive=*/true);
    if (!files) return files.error();
    std::set<std::string> landing_names;
    for (const std::string& rel : *files) {
      if (rel == kRegistryFileName || unpacked_.count(rel)) continue;
      const std::string name = BaseName(rel);
      if (report_.v5) {
        if (!pair_names_.count(name))
          LeaveOut(rel, "a v5 archive brings only the index files of the databases it registers");
        else if (!landing_names.insert(name).second)
          LeaveOut(rel, "another file of the archive has that name and comes first");
        else
          landings_.push_back({tmp() + rel, name, false});
      } else if (rel != name) {
        LeaveOut(rel, "it lies in a folder of the archive");
      } else if (IsReservedName(name)) {
        LeaveOut(name, "the databases folder keeps that name for the program");
      } else if (pair_names_.count(name) || IsReadmeName(name)) {
        landings_.push_back({tmp() + name, name, true});
      } else {
        LeaveOut(name, "it is no index file of a database the archive registers");
      }
    }
    return std::nullopt;
  }

  // Under the registry lock: each landing becomes a temporary beside its target, and the rows are
  // added, all in one journal swap.
  Status Land() {
    auto written = UpdateCatalogue(
        folders_.databases, words_,
        [&](std::vector<TDatabaseEntry>& on_disk, CatalogueFileChanges& changes) -> Status {
          Moment("lock taken");
          kept_.clear();
          made_.clear();
          std::set<std::string> stale_name_indexes;
          for (const Landing& l : landings_) {
            bool stale_index = false;
            if (Status st = PlaceLanding(l, changes, stale_index)) return st;
            if (stale_index)
              stale_name_indexes.insert(l.name.substr(0, l.name.size() - 4) + std::string(kNameIndexExt));
          }
          for (const std::string& name : stale_name_indexes) changes.removals.push_back(name);
          report_.added.clear();
          for (const TDatabaseEntry& row : rows_) {
            TDatabaseEntry e = row;
            e.Number = std::to_string(on_disk.size() + 1);
            on_disk.push_back(e);
            report_.added.push_back(std::move(e));
          }
          return std::nullopt;
        });
    if (!written) return written.error();
    return std::nullopt;
  }

  // Moves one landing into a temporary of the swap (or leaves it out: a v5 file never replaces one
  // that is there). `stale_index`: the landing replaces an index file, so the pair's name index goes.
  Status PlaceLanding(const Landing& l, CatalogueFileChanges& changes, bool& stale_index) {
    const std::string target = folders_.databases + l.name;
    // A run writing this database would swap its own pair over the one landed here.
    if (!IsReadmeName(l.name) &&
        DatabaseBeingIndexed(folders_.databases, std::string_view(l.name).substr(0, l.name.size() - 4)))
      return Error{"the database " + l.name.substr(0, l.name.size() - 4) +
                   " is being indexed by another run; import again when that run has ended"};
    struct stat st;
    if (!l.replace && ::lstat(target.c_str(), &st) == 0) {
      kept_.push_back(l.name);
      return std::nullopt;
    }
    auto temporary = CreateTemporaryBeside(target);
    if (!temporary) return temporary.error();
    changes.files.push_back(std::move(*temporary));
    TemporaryFile& t = changes.files.back();
    if (::rename(l.from.c_str(), t.path.c_str()) == 0) {
      ::close(t.fd);  // the file renamed in its place was flushed before the lock was taken
      t.fd = -1;
    } else if (errno == EXDEV) {
      if (Status failed = CopyFileToDescriptor(l.from, t.fd, target)) return failed;
    } else {
      return Error{"cannot move " + l.from + " to " + t.path + ": " + ErrnoText(errno)};
    }
    if (::lstat(t.path.c_str(), &st) == 0) made_.push_back({t.path, target, st.st_dev, st.st_ino});
    stale_index = l.replace && !IsReadmeName(l.name);
    Moment("temporary made");
    return std::nullopt;
  }

  // Whether a failed landing got as far as its journal: the swap is then finished by whoever takes
  // the lock next, and the import is in the catalogue.
  bool JournalWritten() const {
    auto is_made = [](const std::string& path, const Made& m) {
      struct stat st;
      return ::lstat(path.c_str(), &st) == 0 && st.st_dev == m.dev && st.st_ino == m.ino;
    };
    bool written = SwapPending(folders_.databases, kCatalogueSwapName);
    for (const Made& m : made_) written = written || is_made(m.path, m) || is_made(m.target, m);
    return written;
  }

  const AppFolders& folders_;
  const TableWords& words_;
  const UiText& texts_;  // the log's lines
  const TransferHooks& hooks_;
  ImportReport report_;
  std::optional<WorkFolder> work_;
  ExpansionAccount account_;
  std::vector<TDatabaseEntry> rows_;
  std::set<std::string> pair_names_;  // the index files of the rows the import adds
  std::set<std::string> unpacked_;    // the .dbp archives at the root, whose content is judged instead
  std::vector<Landing> landings_;
  std::vector<std::string> kept_;  // v5 files whose name the databases folder holds already
  std::vector<Made> made_;
};

}  // namespace

ImportReport ImportArchive(const AppFolders& folders, const std::string& archive_path,
                           const TableWords& words, const TransferHooks& hooks) {
  return Importer(folders, words, hooks).Import(archive_path);
}

}  // namespace quelstor
