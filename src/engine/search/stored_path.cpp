/*
 * Walks a stored path from left to right, keeping two strings in step: the real folder reached so
 * far, and the same prefix as stored, for error reports. A part free of "?" costs one stat; a part
 * holding one makes the walk list the folder reached and compare its entries byte by byte. The
 * first part that fails ends the walk with the reason.
 */
#include "search/stored_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "format/index_format.h"

namespace quelstor {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The one entry of `folder` that `stored` names, or why there is not exactly one.
ResolvedPath MatchInFolder(const std::string& folder, std::string_view stored) {
  ResolvedPath r;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) {
    const int err = errno;
    r.outcome =
        (err == ENOENT || err == ENOTDIR) ? StoredPathOutcome::kMissing : StoredPathOutcome::kUnreadable;
    r.error = err;
    return r;
  }
  std::string found;
  while (const dirent* e = readdir(dir.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!StoredNameMatches(stored, name)) continue;
    // The scan goes on after the first match so that `matches` holds the full count; only the
    // first name is kept, as it is used only when it stays the sole one.
    if (++r.matches == 1) found = name;
  }
  if (r.matches == 1) {
    r.outcome = StoredPathOutcome::kFound;
    r.path = std::move(found);
  } else {
    r.outcome = r.matches == 0 ? StoredPathOutcome::kMissing : StoredPathOutcome::kAmbiguous;
  }
  return r;
}

}  // namespace

bool StoredNameMatches(std::string_view stored, std::string_view real) {
  if (stored.size() != real.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == real[i]) continue;
    if (stored[i] != '?' || !RecordNameReplaces(real[i])) return false;
  }
  return true;
}

ResolvedPath ResolveStoredPath(std::string_view stored) {
  ResolvedPath r;
  std::string real;       // the resolved folder so far, ending in "/" (empty: the working folder)
  std::string stored_at;  // the same folder as stored, for messages
  size_t pos = 0;
  if (!stored.empty() && stored[0] == '/') {
    real = stored_at = "/";
    pos = 1;
  }
  while (pos < stored.size()) {
    size_t slash = stored.find('/', pos);
    if (slash == std::string_view::npos) slash = stored.size();
    const std::string_view part = stored.substr(pos, slash - pos);
    // True when nothing but slashes follow: in "a/b//" that is already so at "b", so no separator
    // is added there and the trailing one is left to the end.
    const bool last = stored.find_first_not_of('/', slash) == std::string_view::npos;
    pos = slash + 1;
    if (part.empty()) continue;
    stored_at.append(part);
    if (part.find('?') == std::string_view::npos) {
      real.append(part);
      struct stat st;
      if (stat(real.c_str(), &st) != 0) {
        r.outcome = StoredPathOutcome::kMissing;
        r.at = stored_at;
        return r;
      }
    } else {
      ResolvedPath one = MatchInFolder(real, part);
      if (one.outcome != StoredPathOutcome::kFound) {
        one.at = stored_at;
        return one;
      }
      real.append(one.path);
    }
    if (!last) {
      real += '/';
      stored_at += '/';
    }
  }
  // Empty parts were dropped on the way, so the trailing slash is put back once: "/a//" gives
  // "/a/", while "/" already ends in one and stays.
  if (!stored.empty() && stored.back() == '/' && (real.empty() || real.back() != '/')) real += '/';
  r.outcome = StoredPathOutcome::kFound;
  r.path = std::move(real);
  return r;
}

}  // namespace quelstor
