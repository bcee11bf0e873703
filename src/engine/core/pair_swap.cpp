#include "core/pair_swap.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quelstor {

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Journal lines: temporary name, TAB, target name, LF. Plain names only, inside the folder.
void RollForward(const std::string& folder, const std::string& journal_path) {
  auto text = ReadWholeFile(journal_path);
  if (text) {
    std::string_view rest = *text;
    while (!rest.empty()) {
      size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      size_t tab = line.find('\t');
      if (tab == std::string_view::npos) continue;
      std::string_view tmp = line.substr(0, tab), target = line.substr(tab + 1);
      if (!PlainName(tmp) || !PlainName(target) || !IsTemporaryName(tmp)) continue;
      const std::string from = folder + std::string(tmp);
      struct stat st;
      if (::lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::rename(from.c_str(), (folder + std::string(target)).c_str());
    }
  }
  SyncFolderOf(journal_path);
  ::unlink(journal_path.c_str());
  SyncFolderOf(journal_path);
}

}  // namespace

Status SwapInTogether(const std::string& folder, std::string_view name, std::vector<TemporaryFile>& files) {
  auto discard_all = [&] {
    for (auto& f : files) DiscardTemporary(f);
  };
  // A target that is a folder cannot be replaced by a rename: said now, before anything changes.
  for (auto& f : files) {
    struct stat st;
    if (::lstat(f.target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      discard_all();
      return Error{"cannot replace " + f.target + ": " + ErrnoText(EISDIR)};
    }
  }
  std::string journal;
  for (auto& f : files) {
    if (f.fd >= 0) {
      if (Status st = FinishTemporary(f)) {
        discard_all();
        return st;
      }
    }
    journal += BaseName(f.path) + "\t" + BaseName(f.target) + "\n";
  }
  const std::string journal_path = folder + std::string(name) + std::string(kSwapJournalSuffix);
  if (Status st = WriteFileAtomically(journal_path, journal)) {
    discard_all();
    return st;
  }
  Status first_error;
  for (auto& f : files)
    if (Status st = RenameTemporary(f); st && !first_error) first_error = st;
  SyncFolderOf(journal_path);
  if (!first_error) {
    ::unlink(journal_path.c_str());
    SyncFolderOf(journal_path);
  }
  // A rename that failed leaves the journal: the next exclusive lock tries again.
  return first_error;
}

int FinishInterruptedSwaps(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> journals;
  while (dirent* d = ::readdir(dir)) {
    std::string_view n = d->d_name;
    if (n.size() > kSwapJournalSuffix.size() &&
        n.substr(n.size() - kSwapJournalSuffix.size()) == kSwapJournalSuffix)
      journals.emplace_back(n);
  }
  ::closedir(dir);
  for (const auto& j : journals) RollForward(folder, folder + j);
  return static_cast<int>(journals.size());
}

bool SwapPending(const std::string& folder, std::string_view name) {
  struct stat st;
  return ::lstat((folder + std::string(name) + std::string(kSwapJournalSuffix)).c_str(), &st) == 0;
}

}  // namespace quelstor
