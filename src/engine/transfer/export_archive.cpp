#include "transfer/export_archive.h"

#include <cerrno>
#include <filesystem>

#include "core/atomic_file.h"
#include "core/registry.h"
#include "transfer/work_folder.h"
#include "transfer/zip_archive.h"

namespace quelstor {

std::string ExportRegistry(std::vector<TDatabaseEntry> rows) {
  for (TDatabaseEntry& row : rows) row.Checked = false;  // every block reads "Active:False"
  return SerializeDataBases(rows);
}

ExportReport ExportDatabases(const AppFolders& folders, const std::vector<TDatabaseEntry>& rows,
                             const std::string& archive_path, const UiText& texts,
                             const TransferHooks& hooks) {
  ExportReport report;
  auto log = [&](const std::string& line) {
    if (hooks.log) hooks.log(line);
  };
  const std::string& tmp = folders.temporary;
  auto fail = [&](Error error) {
    RemoveWorkFolder(tmp);
    log("Error: " + error.message);
    report.error = std::move(error);
    return report;
  };

  if (Status failed = ResetWorkFolder(tmp)) return fail(*failed);
  log(texts.Text("vCap4340"));

  for (const TDatabaseEntry& row : rows) {
    if (!IsPlainFileName(row.RealName)) {
      report.missing.push_back("\"" + row.NameDatabase + "\": its RealName \"" + row.RealName +
                               "\" does not name a file of the databases folder");
      log("Left out the index of " + report.missing.back());
      continue;
    }
    // A database that was never indexed has no index files: its settings travel alone, as they are.
    const bool never_indexed = ParseInt64(row.TotalItems, 0) <= 0;
    for (const char* ext : {".prt", ".dbt"}) {
      const std::string name = row.RealName + ext;
      const std::string from = folders.databases + name;
      if (never_indexed && !IsRegularFile(from)) continue;
      if (Status failed = CopyFileReplacing(from, tmp + name)) {
        report.missing.push_back(failed->message);
        log("Left out of the archive (\"" + row.NameDatabase + "\"): " + failed->message);
      }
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

  if (Status failed = RemoveWorkFolder(tmp)) log("Error: " + failed->message);
  log("");
  if (report.missing.empty())
    log(texts.Text("vCap4440"));
  else
    log("The archive was written without " + std::to_string(report.missing.size()) +
        " index file(s), named above: those databases cannot be searched after an import.");
  return report;
}

}  // namespace quelstor
