#include "transfer/work_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/atomic_file.h"

namespace quelstor {

namespace fs = std::filesystem;

namespace {

std::string NoTrailingDelim(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void Walk(const fs::path& root, const fs::path& rel, bool recursive, std::vector<std::string>& out,
          std::error_code& ec) {
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(root / rel, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  if (ec) return;
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const auto& e : entries) {
    const fs::file_status st = e.symlink_status(ec);
    if (ec) return;
    const fs::path child = rel / e.path().filename();
    if (fs::is_regular_file(st)) {
      out.push_back(child.string());
    } else if (recursive && fs::is_directory(st)) {
      Walk(root, child, true, out, ec);
      if (ec) return;
    }
  }
}

}  // namespace

Status ResetWorkFolder(const std::string& folder) {
  const std::string dir = NoTrailingDelim(folder);
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(dir, ec);
  if (fs::exists(st) && !fs::is_directory(st)) {
    fs::remove(dir, ec);  // a file or a link where the folder belongs goes, the link alone
    if (ec) return Error{"cannot remove " + dir + ": " + ec.message()};
  }
  fs::create_directories(dir, ec);  // with the program folder, when --home named a new one
  if (ec) return Error{"cannot create the folder " + dir + ": " + ec.message()};
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code rm;
    fs::remove_all(it->path(), rm);
    if (rm) return Error{"cannot empty the folder " + dir + ": " + rm.message()};
  }
  if (ec) return Error{"cannot list the folder " + dir + ": " + ec.message()};
  return std::nullopt;
}

Status RemoveWorkFolder(const std::string& folder) {
  const std::string dir = NoTrailingDelim(folder);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) return Error{"cannot remove the folder " + dir + ": " + ec.message()};
  return std::nullopt;
}

Result<std::vector<std::string>> ListFiles(const std::string& folder, bool recursive) {
  std::vector<std::string> out;
  std::error_code ec;
  Walk(fs::path(NoTrailingDelim(folder)), fs::path(), recursive, out, ec);
  if (ec) return Error{"cannot list the folder " + folder + ": " + ec.message()};
  return out;
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status CopyFileReplacing(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Error{"cannot read " + from + ": " + ErrnoText(errno)};
  struct stat st {};
  const int err = fstat(in, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EISDIR);
  if (err != 0) {
    close(in);
    return Error{"cannot read " + from + ": " + ErrnoText(err)};
  }
  std::string tmp = to + ".tmp-XXXXXX";
  int out = mkstemp(tmp.data());
  if (out < 0) {
    int err = errno;
    close(in);
    return Error{"cannot write " + to + ": " + ErrnoText(err)};
  }
  auto fail = [&](const std::string& what, int err) {
    close(in);
    close(out);
    unlink(tmp.c_str());
    return Error{what + ": " + ErrnoText(err)};
  };
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot read " + from, errno);
    }
    if (n == 0) break;
    const char* p = buf;
    size_t left = static_cast<size_t>(n);
    while (left > 0) {
      ssize_t w = write(out, p, left);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail("cannot write " + to, errno);
      }
      p += w;
      left -= static_cast<size_t>(w);
    }
  }
  if (fchmod(out, 0644) != 0 || fsync(out) != 0) return fail("cannot write " + to, errno);
  close(in);
  if (close(out) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return Error{"cannot write " + to + ": " + ErrnoText(err)};
  }
  if (rename(tmp.c_str(), to.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return Error{"cannot write " + to + ": " + ErrnoText(err)};
  }
  return std::nullopt;
}

Status MoveFile(const std::string& from, const std::string& to, bool replace) {
  if (!replace) {
    struct stat st;
    if (lstat(to.c_str(), &st) == 0)
      return Error{"cannot move " + from + " to " + to + ": " + ErrnoText(EEXIST)};
  }
  if (rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
  if (errno != EXDEV) return Error{"cannot move " + from + " to " + to + ": " + ErrnoText(errno)};
  if (Status failed = CopyFileReplacing(from, to)) return failed;
  unlink(from.c_str());
  return std::nullopt;
}

}  // namespace quelstor
