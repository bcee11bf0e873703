#include "browser/folder_listing.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/catalogue_file.h"
#include "core/database_entry.h"
#include "format/index_format.h"
#include "search/index_reader.h"
#include "search/results_list.h"

namespace quelstor {

namespace {

// The folder number of `folder_path` in the folder file open at `fd` (taken over and closed): the
// first field of the first line whose folder equals it. False when no line does.
Result<bool> FindFolderNumber(int fd, const std::string& prt, const std::string& folder_path,
                              int64_t& number) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(fdopen(fd, "rb"), fclose);
  if (!f) {
    const int err = errno;
    close(fd);
    return Error{prt + ": " + ErrnoText(err), err};
  }
  char* buf = nullptr;
  size_t cap = 0;
  bool found = false;
  for (ssize_t n; (n = getline(&buf, &cap, f.get())) >= 0;) {
    std::string_view bytes(buf, static_cast<size_t>(n)), line;
    FolderRecord rec;
    if (!TakeIndexLine(bytes, line) || !SplitFolderLine(line, rec) || rec.path != folder_path) continue;
    if (TryParseInt64(rec.number, number)) {
      found = true;
      break;
    }
  }
  const bool failed = ferror(f.get()) != 0;
  free(buf);
  if (failed) return Error{prt + ": read error"};
  return found;
}

}  // namespace

Result<std::vector<TFoundFile>> ListFolder(const std::string& databases_folder, std::string_view real_name,
                                           std::string_view database_title, const std::string& folder_path,
                                           const ShownText& shown) {
  std::vector<TFoundFile> rows;
  const std::string dbt = ItemFilePath(databases_folder, real_name);
  const std::string prt = FolderFilePath(databases_folder, real_name);
  // Both files are opened before either is read, each only as a regular file: a FIFO in their place
  // is an error at once, never a wait.
  auto prt_fd = OpenCatalogueFile(prt);
  if (!prt_fd) {
    if (prt_fd.error().code == ENOENT) return rows;
    return prt_fd.error();
  }
  ItemBlockReader reader;
  if (auto err = reader.Open(dbt)) {
    close(*prt_fd);
    if (err->code == ENOENT) return rows;
    return *err;
  }
  int64_t wanted = 0;
  auto found = FindFolderNumber(*prt_fd, prt, folder_path, wanted);
  if (!found) return found.error();
  if (!*found) return rows;
  std::string_view block;
  bool past = false;
  while (!past) {
    if (!reader.Next(block)) return Error{dbt + ": read error"};
    if (block.empty()) break;
    for (std::string_view line; TakeIndexLine(block, line);) {
      ItemRecord rec;
      int64_t number;
      if (!ParseItemLine(line, rec) || !TryParseInt64(rec.folder_number, number)) continue;
      if (number > wanted) {
        past = true;
        break;
      }
      if (number == wanted)
        rows.push_back(MakeFoundFile(rec.name, folder_path, rec.type, rec.size, rec.modified, database_title,
                                     shown));
    }
  }
  SortFoundFiles(rows, 3, false);
  return rows;
}

}  // namespace quelstor
