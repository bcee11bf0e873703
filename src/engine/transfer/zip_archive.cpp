/*
 * Writes archives and unpacks them through libzip, whose functions are called by way of the
 * ZipLibrary table. Extraction has two phases: every entry's name, kind and declared size is
 * judged and the sum held against the caller's account, and only then are folders made and bytes
 * inflated. The account is charged with the bytes that really come out, and since it belongs to
 * the caller, several extractions can share one limit. Extraction stops at the first error and
 * leaves what it has written so far in the target folder.
 */
#include "transfer/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "core/atomic_file.h"
#include "transfer/zip_library.h"

namespace quelstor {

namespace {

// Reads the error kept in the archive handle, so it must be called before that handle is
// discarded.
std::string ZipErrorText(const ZipLibrary& z, zip_t* za) {
  return z.error_strerror(z.get_error(za));
}

// A failed open leaves no handle to ask, only a code. The text is copied before error_fini
// releases the object that may own it.
std::string OpenErrorText(const ZipLibrary& z, int code) {
  zip_error_t ze;
  z.error_init_with_code(&ze, code);
  std::string text = z.error_strerror(&ze);
  z.error_fini(&ze);
  return text;
}

// Discarding closes the archive without writing its changes, so an early return from
// WriteZipArchive drops everything added so far.
struct ZipCloser {
  const ZipLibrary* z;
  void operator()(zip_t* za) const { z->discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  const ZipLibrary* z;
  void operator()(zip_file_t* f) const { z->fclose(f); }
};

// A folder for every component of `rel` but the last, below `root`; an existing non-folder (or a
// link) in the way is an error.
Status MakeParents(const std::string& root, const std::string& rel, bool including_last) {
  // `root` must end with "/", as the parts are simply joined. For "a/b/c.txt" this makes "a", then
  // "a/b"; with `including_last` the final component becomes a folder as well.
  size_t pos = 0;
  for (;;) {
    size_t slash = rel.find('/', pos);
    if (slash == std::string::npos && !including_last) return std::nullopt;
    std::string dir = root + rel.substr(0, slash);
    // Creating first and looking only on failure accepts a folder that an earlier entry made.
    // lstat judges a link as a link, so one that points to a folder is still refused.
    if (mkdir(dir.c_str(), 0755) != 0) {
      int err = errno;
      struct stat st;
      if (err != EEXIST || lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Error{"cannot create the folder " + dir + ": " + ErrnoText(err == EEXIST ? ENOTDIR : err)};
    }
    if (slash == std::string::npos) return std::nullopt;
    pos = slash + 1;
  }
}

// "C:" and "c:x" match, "ab:" does not.
bool IsDriveForm(std::string_view component) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return component.size() >= 2 && letter(component[0]) && component[1] == ':';
}

}  // namespace

uint64_t ExtractionBudget(uint64_t archive_size, uint64_t free_bytes) {
  // An archive too small for the ratio to reach the floor gets the floor instead; the free space
  // caps both.
  const uint64_t by_ratio = archive_size > kExpansionFloor / kMaxExpansionRatio
                                ? archive_size * kMaxExpansionRatio
                                : kExpansionFloor;
  return by_ratio < free_bytes ? by_ratio : free_bytes;
}

Result<uint64_t> FreeBytesAt(const std::string& folder) {
  struct statvfs vfs;
  if (statvfs(folder.c_str(), &vfs) != 0)
    return Error{"cannot find the free space of " + folder + ": " + ErrnoText(errno)};
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are widened
  // before the product is taken.
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

Result<std::string> SafeEntryPath(std::string_view entry_name) {
  std::string name(entry_name);
  // Backslashes are turned first, so that "..\x" is judged as the two components ".." and "x" and
  // not as one odd file name.
  for (char& c : name)
    if (c == '\\') c = '/';
  if (!name.empty() && name[0] == '/') return Error{"its name is an absolute path"};
  std::string out;
  size_t pos = 0;
  bool first = true;
  // "<=" allows one more round with an empty part after a closing slash. "./a//b\c" comes out as
  // "a/b/c", and "./" as an empty path, which JudgeEntry has to handle.
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    std::string_view part = std::string_view(name).substr(pos, slash - pos);
    pos = slash + 1;
    // Skipped parts leave `first` set, so the drive in "./C:x" is still noticed.
    if (part.empty() || part == ".") continue;
    // Nothing is resolved: "a/../b" is refused too, although it would stay inside.
    if (part == "..") return Error{"its name leads out of the folder (\"..\")"};
    if (first && IsDriveForm(part)) return Error{"its name starts with a drive"};
    first = false;
    if (!out.empty()) out += '/';
    out.append(part);
  }
  return out;
}

Status WriteZipArchive(const std::string& archive_path, const std::vector<ZipEntrySource>& entries) {
  auto lib = LoadZipLibrary();
  if (!lib) return lib.error();
  const ZipLibrary& z = **lib;
  int code = 0;
  // The archive is written only by the close below; until then the handle just collects entries.
  ZipHandle za(z.open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code), ZipCloser{&z});
  if (!za) return Error{"cannot create the archive " + archive_path + ": " + OpenErrorText(z, code)};
  for (const ZipEntrySource& e : entries) {
    // libzip reads the file only when the archive is written; open it now so that a failure names it.
    int fd = open(e.disk_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{"cannot read " + e.disk_path + ": " + ErrnoText(errno)};
    close(fd);
    zip_source_t* src = z.source_file(za.get(), e.disk_path.c_str(), 0, -1);
    if (!src) return Error{"cannot add " + e.disk_path + " to the archive: " + ZipErrorText(z, za.get())};
    // On success the archive takes over `src`; on failure it is still owned here and must be
    // freed. With ZIP_FL_OVERWRITE a later entry replaces an earlier one of the same name.
    zip_int64_t index = z.file_add(za.get(), e.entry_name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      std::string why = ZipErrorText(z, za.get());
      z.source_free(src);
      return Error{"cannot add " + e.entry_name + " to the archive: " + why};
    }
    if (z.set_file_compression(za.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
      return Error{"cannot compress " + e.entry_name + ": " + ZipErrorText(z, za.get())};
  }
  // This is where the files are read and compressed. A failed close leaves the handle valid, so
  // `za` keeps it for the error text and then discards it.
  if (z.close(za.get()) != 0)
    return Error{"cannot write the archive " + archive_path + ": " + ZipErrorText(z, za.get())};
  za.release();  // zip_close freed it
  return std::nullopt;
}

namespace {

// `path` is the cleaned relative path, never empty; `index` finds the entry again in the same open
// archive, and `size` is what its header declares.
struct Planned {
  zip_uint64_t index;
  std::string path;
  bool folder;
  uint64_t size;
};

struct ZipPlan {
  // Stays open from judging to unpacking, so that the indexes in `entries` keep their meaning.
  ZipHandle za;
  std::string shown;  // the archive's file name, for messages about its entries
  std::vector<Planned> entries;
  uint64_t declared = 0;
};

// Judges one entry: its name, its kind and its declared size. Gives nothing for an entry that names
// only the root folder, which has nothing to extract.
Result<std::optional<Planned>> JudgeEntry(const ZipLibrary& z, zip_t* za, zip_uint64_t index,
                                          const std::string& archive_path, const std::string& shown) {
  zip_stat_t st;
  z.stat_init(&st);
  // libzip can succeed without knowing every field; the valid bits tell whether name and size,
  // both needed below, were filled in.
  if (z.stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
    return Error{"cannot read entry " + std::to_string(index + 1) + " of " + archive_path + ": " +
                 ZipErrorText(z, za)};
  const std::string name = st.name;
  auto refuse = [&](const std::string& why) {
    return Error{shown + ": the entry \"" + name + "\" is refused: " + why};
  };
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (z.file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
    return refuse(ZipErrorText(z, za));
  const bool named_folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
  bool folder = named_folder;
  // Only entries made on Unix carry a file mode in the upper 16 bits. 0xA1FF0000 gives 0xA000
  // under the mask, a symbolic link. A mode of 0 records no kind, and then the name alone decides.
  if (opsys == ZIP_OPSYS_UNIX) {
    const mode_t mode = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    if (mode == S_IFLNK) return refuse("it is a symbolic link");
    if (mode != 0 && mode != S_IFREG && mode != S_IFDIR) return refuse("it is not a file");
    if (mode == S_IFDIR) folder = true;
  }
  auto path = SafeEntryPath(name);
  if (!path) return refuse(path.error().message);
  if (path->empty()) {
    if (folder) return std::optional<Planned>{};
    return refuse("it has no name");
  }
  // ExtractEntry inflates nothing for a folder, so content here would be lost without a word.
  if (folder && st.size != 0) return refuse("a folder with content");
  return std::optional<Planned>{Planned{index, *path, folder, st.size}};
}

// Opens the archive and judges every entry before anything is written.
Result<ZipPlan> PlanExtraction(const ZipLibrary& z, const std::string& archive_path) {
  int code = 0;
  // ZIP_CHECKCONS has libzip check the archive's structure more strictly on opening. For a path
  // without "/", rfind gives npos, and npos + 1 is 0, so the whole path is shown.
  ZipPlan plan{ZipHandle(z.open(archive_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code), ZipCloser{&z}),
               archive_path.substr(archive_path.rfind('/') + 1),
               {},
               0};
  zip_t* za = plan.za.get();
  if (!za) return Error{"cannot read the archive " + archive_path + ": " + OpenErrorText(z, code)};
  const zip_int64_t count = z.get_num_entries(za, 0);
  if (count < 0) return Error{"cannot read the archive " + archive_path + ": " + ZipErrorText(z, za)};
  for (zip_int64_t i = 0; i < count; ++i) {
    auto judged = JudgeEntry(z, za, static_cast<zip_uint64_t>(i), archive_path, plan.shown);
    if (!judged) return judged.error();
    if (!*judged) continue;
    // Saturating: a header may declare up to 2^64 - 1 bytes.
    const uint64_t size = (*judged)->size;
    // With 10 bytes so far and an entry of 2^64 - 1, a plain sum would wrap to 9 and pass the
    // limit check.
    plan.declared = size > UINT64_MAX - plan.declared ? UINT64_MAX : plan.declared + size;
    plan.entries.push_back(std::move(**judged));
  }
  return plan;
}

// Refuses, before anything is written, an archive whose declared sizes would take the account past
// its limit.
Status CheckDeclaredFits(const ZipPlan& plan, const ExpansionAccount& account) {
  // The first test keeps the subtraction from going below zero, and no sum is formed that could
  // wrap. With a limit of 100 and 70 used, 30 declared bytes pass and 31 do not.
  if (account.used > account.limit || plan.declared > account.limit - account.used)
    return Error{plan.shown + " would expand to more than " + std::to_string(account.limit) +
                 " bytes (the free space, or " + std::to_string(kMaxExpansionRatio) +
                 " times the size of the archive imported); nothing was extracted"};
  return std::nullopt;
}

// Writes all `size` bytes at `data` to `fd`, across short writes and interruptions.
Status WriteAll(int fd, const char* data, size_t size, const std::string& out_path) {
  while (size > 0) {
    ssize_t w = write(fd, data, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot write " + out_path + ": " + ErrnoText(errno)};
    }
    data += w;
    size -= static_cast<size_t>(w);
  }
  return std::nullopt;
}

// Inflates the open entry `in` into `fd`, charging every byte to `account` and stopping at the first
// byte past the entry's declared size or past the account's limit.
Status CopyEntryBytes(const ZipLibrary& z, zip_file_t* in, int fd, const Planned& p, const ZipPlan& plan,
                      const std::string& archive_path, const std::string& out_path, ExpansionAccount& account,
                      std::vector<char>& buf) {
  uint64_t entry_bytes = 0;
  for (;;) {
    zip_int64_t n = z.fread(in, buf.data(), buf.size());
    if (n < 0)
      return Error{"cannot unpack " + p.path + " from " + archive_path + ": " +
                   z.error_strerror(z.file_get_error(in))};
    if (n == 0) break;
    entry_bytes += static_cast<uint64_t>(n);
    account.used += static_cast<uint64_t>(n);
    // Checked before the write, so the chunk that crosses either bound never reaches the disk. The
    // account test matters besides the size test because earlier entries have drawn on the same
    // limit.
    if (entry_bytes > p.size || account.used > account.limit)
      return Error{plan.shown + ": the entry \"" + p.path + "\" holds more than its header declares"};
    if (Status failed = WriteAll(fd, buf.data(), static_cast<size_t>(n), out_path)) return failed;
  }
  // The data ended early; without this test a truncated file would pass for a whole one.
  if (entry_bytes != p.size)
    return Error{plan.shown + ": the entry \"" + p.path + "\" is shorter than its header declares"};
  return std::nullopt;
}

// Creates the folders of one planned entry and, for a file, writes its bytes below `target_folder`
// without following a symbolic link in the way.
Status ExtractEntry(const ZipLibrary& z, const ZipPlan& plan, const Planned& p,
                    const std::string& archive_path, const std::string& target_folder,
                    ExpansionAccount& account, std::vector<char>& buf) {
  // For a folder entry the last component is created as well, which leaves nothing more to do.
  if (Status failed = MakeParents(target_folder, p.path, p.folder)) return failed;
  if (p.folder) return std::nullopt;
  zip_t* za = plan.za.get();
  const std::string out_path = target_folder + p.path;
  // Declared after `plan` came in from the caller, so the entry is closed before its archive is.
  std::unique_ptr<zip_file_t, ZipFileCloser> in(z.fopen_index(za, p.index, 0), ZipFileCloser{&z});
  if (!in) return Error{"cannot unpack " + p.path + " from " + archive_path + ": " + ZipErrorText(z, za)};
  // When two entries clean up to the same path, the later one overwrites the earlier one's
  // content.
  int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Error{"cannot create " + out_path + ": " + ErrnoText(errno)};
  Status failed = CopyEntryBytes(z, in.get(), fd, p, plan, archive_path, out_path, account, buf);
  // A failed close can lose written bytes; it is reported unless an earlier error says more.
  if (close(fd) != 0 && !failed) failed = Error{"cannot write " + out_path + ": " + ErrnoText(errno)};
  return failed;
}

}  // namespace

Result<uint64_t> DeclaredZipSize(const std::string& archive_path) {
  auto lib = LoadZipLibrary();
  if (!lib) return lib.error();
  // Runs the same judgement as an extraction, so an archive with a refused entry gives an error
  // here too. Nothing is written, and the archive is closed on return.
  auto plan = PlanExtraction(**lib, archive_path);
  if (!plan) return plan.error();
  return plan->declared;
}

Result<std::vector<std::string>> ExtractZipArchive(const std::string& archive_path,
                                                   const std::string& target_folder,
                                                   ExpansionAccount& account) {
  auto lib = LoadZipLibrary();
  if (!lib) return lib.error();
  const ZipLibrary& z = **lib;
  auto plan = PlanExtraction(z, archive_path);
  if (!plan) return plan.error();
  // The last point at which a refusal leaves the target folder untouched.
  if (Status too_big = CheckDeclaredFits(*plan, account)) return *too_big;
  std::vector<std::string> written;
  // One buffer serves all entries, and its size is the most that a single read can inflate.
  std::vector<char> buf(1 << 16);
  for (const Planned& p : plan->entries) {
    if (Status failed = ExtractEntry(z, *plan, p, archive_path, target_folder, account, buf)) return *failed;
    // Folders are created but not reported; the files come in the archive's order.
    if (!p.folder) written.push_back(p.path);
  }
  return written;
}

}  // namespace quelstor
