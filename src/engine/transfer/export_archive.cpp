#include "transfer/export_archive.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "core/atomic_file.h"
#include "core/catalogue_file.h"
#include "core/catalogue_lock.h"
#include "core/registry.h"
#include "format/index_format.h"
#include "indexing/side_files.h"
#include "previews/preview_blob.h"
#include "transfer/work_folder.h"
#include "transfer/zip_archive.h"

namespace quelstor {

namespace {

// Both index files of a database, opened together under the shared registry lock, so that they are
// one pair even when a run swaps in a new one meanwhile. A file that cannot be opened gives fd -1 and
// the reason.
struct OpenPair {
  int fd[2] = {-1, -1};
  Error why[2];
  OpenPair() = default;
  OpenPair(const OpenPair&) = delete;
  OpenPair& operator=(const OpenPair&) = delete;
  ~OpenPair() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
};

constexpr const char* kPairExts[2] = {".prt", ".dbt"};

}  // namespace

std::string ExportRegistry(std::vector<TDatabaseEntry> rows) {
  for (TDatabaseEntry& row : rows) row.Checked = false;  // every block reads "Active:False"
  return SerializeDataBases(rows);
}

ExportReport ExportDatabases(const AppFolders& folders, const std::vector<TDatabaseEntry>& rows,
                             const std::string& archive_path, const UiText& texts, const TransferHooks& hooks,
                             const ExportChoices& choices) {
  ExportReport report;
  auto log = [&](const std::string& line) {
    if (hooks.log) hooks.log(line);
  };
  std::optional<WorkFolder> work;
  auto fail = [&](Error error) {
    if (work) work->Remove();
    log("Error: " + error.message);
    report.error = std::move(error);
    return report;
  };

  {
    auto made = WorkFolder::Create(folders.temporary, "export");
    if (!made) return fail(made.error());
    work.emplace(std::move(*made));
  }
  const std::string& tmp = work->path();
  log(texts.Text("vCap4340"));

  for (const TDatabaseEntry& row : rows) {
    if (!IsPlainFileName(row.RealName)) {
      report.missing.push_back("\"" + row.NameDatabase + "\": its RealName \"" + row.RealName +
                               "\" does not name a file of the databases folder");
      log("Left out the index of " + report.missing.back());
      continue;
    }
    OpenPair pair;
    int previews_fd = -1;
    {
      // The shared lock finishes a swap that a crash interrupted before the files are opened, and
      // keeps a new pair from being swapped in between the two opens.
      auto lock = LockPairForReading(folders.databases, row.RealName);
      if (!lock) return fail(lock.error());
      for (int k = 0; k < 2; ++k) {
        auto fd = OpenCatalogueFile(folders.databases + row.RealName + kPairExts[k]);
        if (fd)
          pair.fd[k] = *fd;
        else
          pair.why[k] = fd.error();
      }
      // The previews file travels only with the pair it was made for.
      const std::string previews = SideFilePath(folders.databases, row.RealName, kPreviewsSuffix);
      if (choices.with_previews && pair.fd[0] >= 0 && pair.fd[1] >= 0 && IsRegularFile(previews)) {
        SideFileReader belongs;
        if (belongs.Open(previews, kPreviewsKind, ItemFilePath(folders.databases, row.RealName),
                         FolderFilePath(folders.databases, row.RealName)))
          if (auto fd = OpenCatalogueFile(previews)) previews_fd = *fd;
      }
    }
    struct CloseLater {
      int& fd;
      ~CloseLater() {
        if (fd >= 0) ::close(fd);
      }
    } close_previews{previews_fd};
    // A database that was never indexed has no index files: its settings travel alone, as they are.
    const bool never_indexed = ParseInt64(row.TotalItems, 0) <= 0;
    if (never_indexed && pair.fd[0] < 0 && pair.fd[1] < 0 && pair.why[0].code == ENOENT &&
        pair.why[1].code == ENOENT)
      continue;
    if (pair.fd[0] < 0 || pair.fd[1] < 0) {
      // Half a pair cannot be searched: it stays out as well.
      for (int k = 0; k < 2; ++k) {
        if (pair.fd[k] >= 0) continue;
        report.missing.push_back(pair.why[k].message);
        log("Left out of the archive (\"" + row.NameDatabase + "\"): " + pair.why[k].message);
      }
      for (int k = 0; k < 2; ++k)
        if (pair.fd[k] >= 0)
          log("Left out of the archive (\"" + row.NameDatabase + "\"): " + row.RealName + kPairExts[k] +
              ", whose other index file is missing");
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      const std::string name = row.RealName + kPairExts[k];
      // Two rows that share their index files put them in once.
      if (IsRegularFile(tmp + name)) continue;
      if (Status failed = CopyDescriptorToNewFile(pair.fd[k], folders.databases + name, tmp + name))
        return fail(*failed);
    }
    if (previews_fd >= 0) {
      const std::string name = row.RealName + std::string(kPreviewsSuffix);
      if (!IsRegularFile(tmp + name))
        if (Status failed = CopyDescriptorToNewFile(previews_fd, folders.databases + name, tmp + name))
          return fail(*failed);
    }
  }

  log(texts.Text("vCap4450"));
  if (Status failed = WriteFileAtomically(tmp + std::string(kRegistryFileName), ExportRegistry(rows)))
    return fail(*failed);

  auto files = ListFiles(tmp, /*recursive=*/true);
  if (!files) return fail(files.error());
  std::vector<ZipEntrySource> entries;
  for (const std::string& rel : *files) entries.push_back({rel, tmp + rel});
  const std::string zip_path = tmp + std::filesystem::path(archive_path).stem().string() + ".zip";
  if (Status failed = WriteZipArchive(zip_path, entries)) return fail(*failed);
  if (Status failed = CopyFileReplacing(zip_path, archive_path)) return fail(*failed);
  report.written = true;

  if (Status failed = work->Remove()) log("Error: " + failed->message);
  log("");
  if (report.missing.empty())
    log(texts.Text("vCap4440"));
  else
    log("The archive was written without " + std::to_string(report.missing.size()) +
        " index file(s), named above: those databases cannot be searched after an import.");
  return report;
}

}  // namespace quelstor
