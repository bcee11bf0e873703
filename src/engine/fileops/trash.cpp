/*
 * Puts an entry in the trash with a single rename, so the work before it is finding a trash folder
 * on the same filesystem. MoveToTrash resolves the parent folder, compares device numbers to
 * choose between the home trash and TopTrash, claims a name through the info file and moves the
 * entry last. The helpers report plain errno values, which MoveToTrash wraps with Fail. No state
 * is kept between calls: the folders on disk are the only record of which names are taken.
 */
#include "fileops/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fileops/file_tree.h"

namespace quelstor {

namespace {

Error Fail(std::string what, int code) {
  return Error{std::move(what) + ": " + std::strerror(code), code};
}

// Makes `folder` (mode 0700) when missing; it must then be a real folder, not a link.
int EnsureFolder(const std::string& folder) {
  // EEXIST is no failure here, but it is also reported for a file or a link of that name, so the
  // lstat below decides.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int EnsureTrash(const std::string& trash) {
  // The trash folder comes first because mkdir makes one level only; folders that already exist
  // pass, so repeated calls do no harm.
  if (const int e = EnsureFolder(trash); e != 0) return e;
  if (const int e = EnsureFolder(trash + "/files"); e != 0) return e;
  return EnsureFolder(trash + "/info");
}

// The top of the mount that holds `folder` (an existing absolute folder, links resolved).
std::string MountTop(const std::string& folder) {
  std::string top = folder;
  struct stat st {};
  if (::stat(top.c_str(), &st) != 0) return top;
  while (top != "/") {
    const std::string up = EntryFolder(top);
    struct stat up_st {};
    // A change of st_dev marks the mount's edge: from /media/disk/a, with a disk mounted at
    // /media/disk, the walk stops there because /media is on another device.
    if (::stat(up.c_str(), &up_st) != 0 || up_st.st_dev != st.st_dev) break;
    top = up;
  }
  return top;
}

// The trash of the mount at `top` for this user, made when it may be: .Trash/$uid inside a sticky
// real .Trash, else .Trash-$uid owned by the user. Empty with `error` set when there is none.
std::string TopTrash(const std::string& top, int& error) {
  // An empty base for the root gives "/.Trash" rather than "//.Trash".
  const std::string base = top == "/" ? std::string() : top;
  const std::string uid = std::to_string(::getuid());
  struct stat st {};
  const std::string admin = base + "/.Trash";
  // The sticky bit keeps users from removing each other's folders in a shared .Trash. When the
  // user's folder cannot be made inside it, control falls through to .Trash-$uid.
  if (::lstat(admin.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
    const std::string mine = admin + "/" + uid;
    if (EnsureTrash(mine) == 0) return mine;
  }
  const std::string own = base + "/.Trash-" + uid;
  if ((error = EnsureTrash(own)) != 0) return {};
  // EnsureTrash accepts a folder that already exists, whoever made it, so the owner is checked
  // separately.
  if (::lstat(own.c_str(), &st) != 0 || st.st_uid != ::getuid()) {
    error = EACCES;
    return {};
  }
  return own;
}

std::string DeletionDate(std::time_t when) {
  std::tm tm{};
  ::localtime_r(&when, &tm);
  // Six ints of up to 11 characters, five separators and the terminator take at most 72 bytes.
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

std::string HomeTrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // An empty value fails this test too, since its first character is the terminator, and HOME is
  // tried next.
  if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  return {};
}

std::string TrashPathEscape(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken unsigned so that the shift below stays within 0 to 15: 0xC3 becomes "%C3",
  // where a negative char would index outside kHex.
  for (const unsigned char c : path) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

Result<TrashedEntry> MoveToTrash(const std::string& path, std::time_t when) {
  struct stat st {};
  if (path.empty() || path[0] != '/') return Fail("not an absolute path: " + path, EINVAL);
  if (::lstat(path.c_str(), &st) != 0) return Fail(path, errno);
  const std::string name = EntryName(path);
  char parent_real[PATH_MAX];
  // Only the parent is resolved; the last part stays as given, so a link is trashed itself and not
  // its target.
  if (::realpath(EntryFolder(path).c_str(), parent_real) == nullptr) return Fail(path, errno);
  const std::string parent(parent_real);
  const std::string original = (parent == "/" ? std::string() : parent) + "/" + name;

  // The home trash when the entry shares its filesystem, else the trash of the entry's own mount.
  TrashedEntry out;
  std::string shown_path = original;
  const std::string home = HomeTrashFolder();
  struct stat home_st {};
  bool use_home = false;
  if (!home.empty()) {
    // $XDG_DATA_HOME itself may not exist yet: made like the trash, for this user alone.
    for (size_t slash = home.find('/', 1); slash != std::string::npos; slash = home.find('/', slash + 1))
      ::mkdir(home.substr(0, slash).c_str(), 0700);
    EnsureTrash(home);
    // Rename cannot cross filesystems, hence the device comparison; if the stat fails, use_home
    // stays false and the mount's own trash is tried.
    use_home = ::stat(home.c_str(), &home_st) == 0 && home_st.st_dev == st.st_dev;
  }
  if (use_home) {
    out.trash_folder = home;
  } else {
    const std::string top = MountTop(parent);
    int error = 0;
    out.trash_folder = TopTrash(top, error);
    if (out.trash_folder.empty()) return Fail("no trash on the disk of " + path, error != 0 ? error : EXDEV);
    // The extra 1 skips the slash after top: "/media/disk/a/b" under "/media/disk" becomes "a/b".
    // The root already ends in that slash, so only one character is dropped.
    shown_path = top == "/" ? original.substr(1) : original.substr(top.size() + 1);
  }

  // A name free in files/ and info/: the info file is made with O_EXCL, which claims it.
  const size_t dot = name.rfind('.');
  // A leading dot starts no extension: a second ".bashrc" becomes ".bashrc.2", while "a.tar.gz"
  // becomes "a.tar.2.gz".
  const std::string stem = dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
  const std::string ext = dot != std::string::npos && dot > 0 ? name.substr(dot) : std::string();
  const std::string info =
      "[Trash Info]\nPath=" + TrashPathEscape(shown_path) + "\nDeletionDate=" + DeletionDate(when) + "\n";
  for (int n = 1;; ++n) {
    const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + ext;
    out.trashed_path = out.trash_folder + "/files/" + candidate;
    out.info_path = out.trash_folder + "/info/" + candidate + ".trashinfo";
    struct stat taken {};
    // An entry may sit in files/ without an info file, and rename could replace it, so this is
    // checked as well as the exclusive open.
    if (::lstat(out.trashed_path.c_str(), &taken) == 0) continue;
    const int fd = ::open(out.info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a taken name is worth another number; other errors end the attempt.
      if (errno == EEXIST) continue;
      return Fail("cannot write in the trash " + out.trash_folder, errno);
    }
    // The info file is flushed before the rename, so the record of the entry's origin reaches the
    // disk before the entry moves.
    const bool written =
        ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size()) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink may change errno.
    const int write_error = errno;
    ::close(fd);
    if (!written) {
      ::unlink(out.info_path.c_str());
      return Fail("cannot write in the trash " + out.trash_folder, write_error);
    }
    break;
  }
  if (::rename(path.c_str(), out.trashed_path.c_str()) != 0) {
    const int e = errno;
    ::unlink(out.info_path.c_str());
    return Fail(path, e);
  }
  // The rename changed two entry lists, the trash's files/ and the old parent, so both are
  // flushed.
  SyncFolder(out.trash_folder + "/files");
  SyncFolder(parent);
  return out;
}

// Acts on the given path alone: for an entry already in a trash, its info file is not removed with
// it.
int DeletePermanently(const std::string& path) {
  return RemoveTree(path);
}

}  // namespace quelstor
