/*
 * Splits paths into folder and name, and walks trees to remove or measure them. RemoveTree and
 * TreeBytes judge each entry by lstat, so a symbolic link is unlinked or counted as 0 bytes and
 * what it points to is left alone.
 */
#include "fileops/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quelstor {

namespace {
// "/a/b/" becomes "/a/b", while a lone "/" stays, so the result is empty only for an empty path.
std::string WithoutTrailingSlash(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
}  // namespace

std::string EntryName(const std::string& path) {
  const std::string p = WithoutTrailingSlash(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string EntryFolder(const std::string& path) {
  const std::string p = WithoutTrailingSlash(path);
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

int ListNames(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return errno;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  return error;
}

int RemoveTree(const std::string& path) {
  struct stat st {};
  // An entry already gone counts as removed.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
  std::vector<std::string> names;
  if (const int e = ListNames(path, names); e != 0) return e;
  // The first failure ends the walk, with the entries before it already deleted.
  for (const std::string& name : names)
    if (const int e = RemoveTree(path + "/" + name); e != 0) return e;
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

uint64_t TreeBytes(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  if (!S_ISDIR(st.st_mode)) return 0;
  std::vector<std::string> names;
  // The error is dropped: a folder that cannot be listed just adds less to the sum.
  ListNames(path, names);
  uint64_t sum = 0;
  for (const std::string& name : names) sum += TreeBytes(path + "/" + name);
  return sum;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace quelstor
