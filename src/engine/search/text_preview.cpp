/*
 * Decides how a hit is previewed and reads the bytes a text preview needs. Probing the path gives
 * a FileProbe, which together with the row's extension and size yields the plan; for a text plan
 * the head of the file can then be read and tested for binary content. The functions keep no state
 * between calls, and a read can be ended from another thread through the `cancel` flag.
 */
#include "search/text_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/atomic_file.h"
#include "core/database_entry.h"
#include "core/text_util.h"

namespace quelstor {

namespace {

constexpr std::array<std::string_view, 21> kPictureExtensions = {
    ".png",  ".xpm", ".bmp", ".cur", ".ico", ".icns", ".jpeg", ".jpg", ".jpe", ".jfif", ".tif",
    ".tiff", ".gif", ".pbm", ".pgm", ".ppm", ".psd",  ".pcx",  ".tga", ".svg", ".webp"};
constexpr std::array<std::string_view, 4> kJpegExtensions = {".jpeg", ".jpg", ".jpe", ".jfif"};

template <size_t N>
bool InList(std::string_view extension, const std::array<std::string_view, N>& list) {
  const std::string lowered = AsciiLower(extension);
  for (std::string_view e : list)
    if (e == lowered) return true;
  return false;
}

constexpr size_t kStep = size_t{64} << 10;

}  // namespace

bool IsPictureExtension(std::string_view extension) {
  return InList(extension, kPictureExtensions);
}

bool IsJpegExtension(std::string_view extension) {
  return InList(extension, kJpegExtensions);
}

FileProbe ProbeFile(const std::string& path) {
  FileProbe p;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return p;
  p.exists = true;
  // A FIFO would block the open; it is no file to preview.
  if (!S_ISREG(st.st_mode)) return p;
  // Non-blocking, so that a FIFO put at the path after the stat cannot hold up the open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    p.readable = true;
    close(fd);
  }
  return p;
}

PreviewPlan PlanPreview(const TFoundFile& row, const FileProbe& probe) {
  PreviewPlan plan;
  const bool picture = IsPictureExtension(row.Extension);
  // Comes before the picture case, so an unreadable picture empties both viewers instead of
  // leaving the old preview. A FIFO or a device ends here too, since ProbeFile reports it as
  // existing but not readable.
  if (probe.exists && !probe.readable) {
    plan.action = PreviewAction::kEmptyBoth;
  } else if (picture) {
    plan.action = probe.exists ? PreviewAction::kPicture : PreviewAction::kNothing;
    // Goes by the size in the row, not the one on disk; at exactly 1000000 bytes the flag is still
    // false.
    plan.eighth_scale = IsJpegExtension(row.Extension) && ParseInt64(row.SizeBytes) > kLargeJpegBytes;
  } else {
    plan.action = probe.exists ? PreviewAction::kText : PreviewAction::kEmptyText;
  }
  return plan;
}

bool LooksBinary(std::string_view head) {
  const std::string_view probe = head.substr(0, kBinaryProbeBytes);
  if (probe.find('\0') == std::string_view::npos) return false;
  const std::string_view mark = probe.substr(0, 2);
  return mark != "\xFF\xFE" && mark != "\xFE\xFF";
}

Result<FileHead> ReadFileHead(const std::string& path, size_t limit, const std::atomic<bool>* cancel) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{path + ": " + ErrnoText(errno)};
  FileHead head;
  struct stat st;
  if (fstat(fd, &st) == 0) head.file_size = st.st_size;
  // The reported size only sets the first buffer, within `limit`: a 10 KB file gets 10 KB, a file
  // reporting 0 gets one step of 64 KB.
  head.bytes.resize(std::min(limit, head.file_size > 0 ? static_cast<size_t>(head.file_size) : kStep));
  size_t got = 0;
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      head.cancelled = true;
      break;
    }
    // A full buffer does not prove the end of the file, so below `limit` it grows by up to one
    // step and read is asked again until it returns 0.
    if (got == head.bytes.size()) {
      if (got >= limit) break;
      head.bytes.resize(std::min(limit, got + kStep));  // the file grew, or its size was unknown
    }
    const ssize_t n = read(fd, head.bytes.data() + got, std::min(kStep, head.bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which may overwrite errno.
      const int err = errno;
      close(fd);
      return Error{path + ": " + ErrnoText(err)};
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  head.bytes.resize(got);
  // Having exactly `limit` bytes leaves open whether more follow, so one further byte is tried: a
  // file of exactly 1 MiB read with that limit is not marked truncated.
  if (got == limit && !head.cancelled) {
    char probe;
    ssize_t n;
    do n = read(fd, &probe, 1);
    while (n < 0 && errno == EINTR);
    head.truncated = n > 0;
  }
  close(fd);
  if (head.truncated && head.file_size < static_cast<int64_t>(got))
    head.file_size = static_cast<int64_t>(got);
  return head;
}

}  // namespace quelstor
