#include "transfer/import_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/atomic_file.h"
#include "core/registry_update.h"
#include "core/text_util.h"
#include "indexing/name_index_format.h"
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

// Names the databases folder keeps for the program itself (the registry, its lock and the temporary
// files of a write in one step): a file of the archive never takes their place.
bool IsReservedName(std::string_view name) {
  // A name index fits only the pair it was written with; the next indexing writes a new one.
  const bool name_index =
      name.size() >= kNameIndexExt.size() && name.substr(name.size() - kNameIndexExt.size()) == kNameIndexExt;
  return name.empty() || name[0] == '.' || name.rfind("Databases.", 0) == 0 || name_index;
}

// One file move of the import, made under the registry lock.
struct PlannedMove {
  std::string from, to;
  bool replace;    // current generation: the archive's file replaces one of the same name
  bool drop_only;  // a ".dbp": only the file of the same name in the databases folder goes
};

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

Status ExtractWithinBudget(const std::string& archive, const std::string& target) {
  auto free_bytes = FreeBytesAt(target);
  if (!free_bytes) return free_bytes.error();
  auto written = ExtractZipArchive(archive, target, ExtractionBudget(FileSize(archive), *free_bytes));
  if (!written) return written.error();
  return std::nullopt;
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
  const std::string& tmp = folders.temporary;
  auto fail = [&](Error error) {
    RemoveWorkFolder(tmp);
    log("Error: " + error.message);
    log("Nothing was imported.");
    progress(0);
    report.added.clear();
    report.error = std::move(error);
    return report;
  };

  progress(1);
  log(texts.Text("vCap4320"));
  if (Status failed = ResetWorkFolder(tmp)) return fail(*failed);
  {
    std::string dir = folders.databases;
    while (dir.size() > 1 && dir.back() == kPathDelim) dir.pop_back();
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
      return fail(Error{"cannot create the databases folder " + dir + ": " + ErrnoText(errno)});
  }
  if (Status failed = ExtractWithinBudget(archive_path, tmp)) return fail(*failed);
  log(texts.Text("vCap4330"));

  std::vector<TDatabaseEntry> rows;
  std::vector<PlannedMove> moves;
  const std::string registry_path = tmp + std::string(kRegistryFileName);
  if (IsRegularFile(registry_path)) {
    auto content = ReadWholeFile(registry_path);
    if (!content) return fail(content.error());
    report.v5 = !IsCurrentGeneration(*content);
    if (report.v5) *content = ReencodeV5Text(*content);
    progress(2);
    log(texts.Text("vCap4340"));
    auto parsed = ParseArchiveRegistry(*content, report.v5, texts, fmt);
    if (!parsed) return fail(parsed.error());
    rows = std::move(*parsed);

    if (report.v5) {
      // The four stages work on the files in tmp; the moves wait for the registry lock.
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
            moves.push_back({path, folders.databases + BaseName(rel), false, false});
          }
          log(texts.Text(stage.line_key) + " " + std::to_string(n++));
        }
      }
    }

    progress(7);
    log(texts.Text("vCap4420"));
    if (!report.v5) {
      auto direct = ListFiles(tmp, /*recursive=*/false);
      if (!direct) return fail(direct.error());
      for (const std::string& name : *direct)
        if (EndsWith(name, ".dbp"))
          if (Status failed = ExtractWithinBudget(tmp + name, tmp)) return fail(*failed);
      unlink(registry_path.c_str());
      direct = ListFiles(tmp, /*recursive=*/false);
      if (!direct) return fail(direct.error());
      for (const std::string& name : *direct) {
        if (IsReservedName(name)) {
          log("Left out \"" + name + "\": the databases folder keeps that name for the program");
          continue;
        }
        moves.push_back({tmp + name, folders.databases + name, true, EndsWith(name, ".dbp")});
      }
    }
  }

  log(texts.Text("vCap4430"));
  auto written =
      UpdateDataBases(folders.databases, texts, fmt, [&](std::vector<TDatabaseEntry>& on_disk) -> Status {
        for (const PlannedMove& m : moves) {
          if (m.drop_only) {
            if (unlink(m.to.c_str()) != 0 && errno != ENOENT)
              return Error{"cannot delete " + m.to + ": " + ErrnoText(errno)};
            continue;
          }
          if (Status failed = MoveFile(m.from, m.to, m.replace)) {
            // A v5 file whose name the databases folder already holds stays behind: the existing index wins.
            if (!m.replace && IsRegularFile(m.to)) continue;
            return failed;
          }
        }
        report.added.clear();
        for (size_t i = 0; i < rows.size(); ++i) {
          TDatabaseEntry e = rows[i];
          e.Number = std::to_string(on_disk.size() + 1);
          on_disk.push_back(e);
          report.added.push_back(std::move(e));
        }
        return std::nullopt;
      });
  if (!written) return fail(written.error());
  report.imported = true;
  if (Status failed = RemoveWorkFolder(tmp)) log("Error: " + failed->message);
  log("");
  log(texts.Text("vCap4440"));
  log("");
  progress(0);
  return report;
}

}  // namespace quelstor
