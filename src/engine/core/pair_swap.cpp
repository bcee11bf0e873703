/*
 * Puts a set of new files in place and removes others so that a crash midway can be completed
 * later. SwapInTogether checks the targets, finishes the temporaries, writes the journal, renames,
 * removes, and takes the journal away last; RollForward repeats the renames and removals from a
 * journal that was left behind. Both get the token from the lock file through CatalogueToken,
 * which ties a journal to its folder. The notice sink is state of the whole process, behind a
 * mutex of its own.
 */
#include "core/pair_swap.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <random>

#include "core/catalogue_file.h"
#include "core/catalogue_lock.h"
#include "core/catalogue_names.h"

namespace quelstor {

namespace {

constexpr std::string_view kJournalMagic = "QELSWAP1";
constexpr size_t kTokenLetters = 32;

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::mutex& SinkMutex() {
  // Built at first use, so a notice given while other static objects are still being set up finds
  // it ready.
  static std::mutex m;
  return m;
}
CatalogueNoticeSink& Sink() {
  static CatalogueNoticeSink sink;
  return sink;
}

bool IsTokenLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The catalogue's token, kept as the first kTokenLetters bytes of the lock file. Made when missing:
// every caller holds the registry lock exclusively, so two processes never both make one.
std::string CatalogueToken(const std::string& folder, bool create) {
  const std::string path = folder + std::string(kLockFileName);
  // O_NOFOLLOW refuses a symbolic link under this name, and O_NONBLOCK keeps the read-only open
  // from waiting for a writer when it is a FIFO, which the S_ISREG test below then turns down.
  int fd = create ? ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666)
                  : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string();
  struct stat st;
  std::string token(kTokenLetters, '\0');
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            ::pread(fd, token.data(), token.size(), 0) == static_cast<ssize_t>(token.size());
  for (char c : token) ok = ok && IsTokenLetter(c);
  if (!ok && create && S_ISREG(st.st_mode)) {
    std::mt19937_64 gen{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 61);
    for (char& c : token) {
      int v = pick(gen);
      // 0 to 25 give a to z, 26 to 51 give A to Z and 52 to 61 the digits: 27 is 'B' and 52 is
      // '0'.
      c = static_cast<char>(v < 26 ? 'a' + v : v < 52 ? 'A' + v - 26 : '0' + v - 52);
    }
    // The lock file holds nothing else; its locks are on bytes far beyond the token.
    ok = ::ftruncate(fd, 0) == 0 &&
         ::pwrite(fd, token.data(), token.size(), 0) == static_cast<ssize_t>(token.size()) &&
         ::fsync(fd) == 0;
  }
  ::close(fd);
  return ok ? token : std::string();
}

// Journal: "QELSWAP1", TAB, token, LF; then one line per rename (temporary name, TAB, target name)
// and per removal (TAB, name), each ending in LF. Plain names only, inside the folder.
std::string JournalOf(const std::string& token,
                      const std::vector<std::pair<std::string, std::string>>& renames,
                      const std::vector<std::string>& removals) {
  std::string text = std::string(kJournalMagic) + "\t" + token + "\n";
  for (const auto& [tmp, target] : renames) text += tmp + "\t" + target + "\n";
  for (const std::string& gone : removals) text += "\t" + gone + "\n";
  return text;
}

// Names a journal may never remove: the lock (and with it the token) and the journals themselves.
bool MayRemove(std::string_view name) {
  return IsPlainFileName(name) && name != kLockFileName && !EndsWith(name, kSwapJournalSuffix);
}

void RollForward(const std::string& folder, const std::string& journal_name) {
  const std::string journal_path = folder + journal_name;
  auto text = ReadCatalogueFile(journal_path);
  const std::string token = CatalogueToken(folder, /*create=*/false);
  const std::string expected_head = std::string(kJournalMagic) + "\t" + token + "\n";
  // With no token the expected head would shrink to the magic, a tab and an LF, which a journal
  // without any token could match, so an empty token refuses the journal outright.
  if (!text || token.empty() || text->compare(0, expected_head.size(), expected_head) != 0) {
    CatalogueNotice("removed " + journal_path + ": " +
                    (text ? std::string("it was not written by this program; nothing it names was changed")
                          : text.error().message));
    ::unlink(journal_path.c_str());  // a link or a FIFO goes as itself
    SyncFolderOf(journal_path);
    return;
  }
  std::string_view rest = std::string_view(*text).substr(expected_head.size());
  std::vector<std::string> removals;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view tmp = line.substr(0, tab), target = line.substr(tab + 1);
    // An empty first part marks a removal. Removals are collected here and done after the renames,
    // the same order as in SwapInTogether.
    if (tmp.empty()) {
      if (MayRemove(target)) removals.emplace_back(target);
      continue;
    }
    std::string made_for;
    if (!IsPlainFileName(tmp) || !IsPlainFileName(target) || !IsTemporaryName(tmp, &made_for) ||
        made_for != target)
      continue;
    const std::string from = folder + std::string(tmp);
    struct stat st;
    // A temporary that is no longer there, such as one renamed before the interruption, is passed
    // over, so the same journal can be run again after another crash.
    if (::lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      ::rename(from.c_str(), (folder + std::string(target)).c_str());
  }
  for (const std::string& gone : removals) {
    const std::string path = folder + gone;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
  }
  // The renames have to reach the disk before the journal goes: the other way round, a crash could
  // leave old files beside new ones and nothing to finish the swap from.
  SyncFolderOf(journal_path);
  ::unlink(journal_path.c_str());
  SyncFolderOf(journal_path);
}

}  // namespace

void SetCatalogueNoticeSink(CatalogueNoticeSink sink) {
  std::lock_guard<std::mutex> hold(SinkMutex());
  Sink() = std::move(sink);
}

void CatalogueNotice(const std::string& notice) {
  std::lock_guard<std::mutex> hold(SinkMutex());
  // The sink runs with the mutex held, so it must not call CatalogueNotice or
  // SetCatalogueNoticeSink itself: the mutex is not recursive.
  if (Sink()) Sink()(notice);
}

std::string JournalText(const std::string& folder,
                        const std::vector<std::pair<std::string, std::string>>& renames,
                        const std::vector<std::string>& removals) {
  // Makes the token when the folder has none, so this call can write the lock file.
  return JournalOf(CatalogueToken(folder, /*create=*/true), renames, removals);
}

Status SwapInTogether(const std::string& folder, std::string_view name, std::vector<TemporaryFile>& files,
                      const std::vector<std::string>& removals) {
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
  for (const std::string& gone : removals) {
    if (!MayRemove(gone)) {
      discard_all();
      return Error{"cannot remove \"" + gone + "\" in a swap: not a file of the catalogue"};
    }
  }
  std::vector<std::pair<std::string, std::string>> renames;
  for (auto& f : files) {
    // An open descriptor marks a temporary that is not finished yet. All of them must be complete
    // before the journal exists, since RollForward renames them without looking at their contents.
    if (f.fd >= 0) {
      if (Status st = FinishTemporary(f)) {
        discard_all();
        return st;
      }
    }
    // The journal holds bare names, so each temporary and target has to lie directly in the
    // folder, where RollForward looks for them.
    renames.emplace_back(BaseName(f.path), BaseName(f.target));
  }
  const std::string token = CatalogueToken(folder, /*create=*/true);
  if (token.empty()) {
    discard_all();
    return Error{"cannot keep a journal in " + folder + ": its lock file " + std::string(kLockFileName) +
                 " cannot be written"};
  }
  const std::string journal_path = folder + std::string(name) + std::string(kSwapJournalSuffix);
  if (Status st = WriteFileAtomically(journal_path, JournalOf(token, renames, removals))) {
    discard_all();
    return st;
  }
  Status first_error;
  for (auto& f : files)
    if (Status st = RenameTemporary(f); st && !first_error) first_error = st;
  // Old files go only once every new one is in place; after a failed rename the removals stay
  // listed in the journal for RollForward.
  if (!first_error) {
    for (const std::string& gone : removals) ::unlink((folder + gone).c_str());
  }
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
  // The names are gathered first because RollForward renames and unlinks in this same folder, and
  // whether readdir shows entries changed during the walk is not defined.
  std::vector<std::string> journals;
  while (dirent* d = ::readdir(dir)) {
    std::string_view n = d->d_name;
    if (n.size() > kSwapJournalSuffix.size() && EndsWith(n, kSwapJournalSuffix)) journals.emplace_back(n);
  }
  ::closedir(dir);
  for (const auto& j : journals) RollForward(folder, j);
  return static_cast<int>(journals.size());
}

bool SwapPending(const std::string& folder, std::string_view name) {
  struct stat st;
  // lstat does not follow links, so a journal name that is a dangling link counts as pending too.
  return ::lstat((folder + std::string(name) + std::string(kSwapJournalSuffix)).c_str(), &st) == 0;
}

}  // namespace quelstor
