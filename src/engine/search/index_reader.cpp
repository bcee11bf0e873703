#include "search/index_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/catalogue_file.h"
#include "core/database_entry.h"
#include "format/index_format.h"
#include "search/literal_scan.h"

namespace quelstor {

namespace {
constexpr size_t kFolderBlock = size_t{128} << 10;
// kMapWindows: how much is made present at once. Large enough that the system call is rare, small
// enough that the pages held stay far under the search's memory budget.
constexpr uint64_t kMapWindow = uint64_t{8} << 20;
constexpr uint64_t kPage = 4096;

uint64_t PageFloor(uint64_t v) {
  return v & ~(kPage - 1);
}
}  // namespace

FolderList::~FolderList() {
  if (fd_ >= 0) close(fd_);
}

FolderList::FolderList(FolderList&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      samples_(o.samples_),
      file_(std::move(o.file_)),
      error_(std::move(o.error_)),
      buf_(std::move(o.buf_)),
      file_at_(o.file_at_),
      pos_(o.pos_),
      end_(o.end_),
      eof_(o.eof_),
      line_(o.line_) {}

Result<FolderList> FolderList::Load(const std::string& path) {
  FolderList list;
  auto fd = OpenCatalogueFile(path);
  if (!fd) return fd.error();
  list.fd_ = *fd;
  list.file_ = path;
  list.buf_ = PageBuffer(kFolderBlock);
  if (!list.buf_.data()) return Error{"cannot read " + path + ": out of memory"};
  return list;
}

Result<FolderList> FolderList::Share(const FolderList& other) {
  FolderList list;
  list.fd_ = fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
  if (list.fd_ < 0) return Error{"cannot read " + other.file_ + ": " + ErrnoText(errno)};
  list.file_ = other.file_;
  list.samples_ = other.samples_;
  list.buf_ = PageBuffer(kFolderBlock);
  if (!list.buf_.data()) return Error{"cannot read " + other.file_ + ": out of memory"};
  return list;
}

bool FolderList::Damaged(const std::string& why) {
  if (error_.empty()) error_ = file_ + ": " + why;
  eof_ = true;
  return false;
}

bool FolderList::Refill() {
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size() && !buf_.Grow(buf_.size() * 2, end_))  // a line longer than a block
    return Damaged("cannot read: out of memory");
  for (;;) {
    ssize_t n = pread(fd_, buf_.data() + end_, buf_.size() - end_, static_cast<off_t>(file_at_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Damaged("cannot read: " + ErrnoText(errno));
    if (n == 0) {
      eof_ = true;
      return false;
    }
    end_ += static_cast<size_t>(n);
    file_at_ += static_cast<uint64_t>(n);
    return true;
  }
}

bool FolderList::NextLine() {
  const void* nl;
  while (!(nl = std::memchr(buf_.data() + pos_, '\n', end_ - pos_))) {
    if (eof_ || !Refill()) {
      if (!error_.empty()) return false;
      if (pos_ < end_) return Damaged("does not end with CR LF (cut short?)");
      return false;  // the end, cleanly
    }
  }
  const char* b = buf_.data();
  const size_t end = static_cast<size_t>(static_cast<const char*>(nl) - b);
  std::string_view line(b + pos_, end - pos_);
  pos_ = end + 1;
  if (line.empty() || line.back() != '\r')
    return Damaged("line " + std::to_string(line_ + 1) + " does not end with CR LF");
  line.remove_suffix(1);
  // The number must be the line's own index, as the writer writes it.
  FolderRecord rec;
  if (!SplitFolderLine(line, rec) || !IsWrittenNumber(rec.number, line_))
    return Damaged("line " + std::to_string(line_ + 1) + " is not the record of folder " +
                   std::to_string(line_));
  path_ = rec.path;
  ++line_;
  return true;
}

bool FolderList::Jump(uint64_t k) {
  if (k >= samples_.count) k = samples_.count - 1;
  if (k * samples_.step <= static_cast<uint64_t>(line_)) return true;
  const uint64_t offset = samples_.offset(k);
  auto unfit = [&] {
    return Damaged("the name index does not fit the folder file (line " +
                   std::to_string(k * samples_.step + 1) + ")");
  };
  // A line already in the buffer, past the cursor: the cursor moves there, and the bytes read are
  // not read again (hits a few hundred folders apart would otherwise read each block many times).
  const uint64_t buffer_at = file_at_ - end_;  // the file offset of the buffer's first byte
  if (offset > buffer_at + pos_ && offset < file_at_) {
    const size_t at = static_cast<size_t>(offset - buffer_at);
    if (buf_.data()[at - 1] != '\n') return unfit();
    pos_ = at;
    line_ = static_cast<int64_t>(k * samples_.step);
    return true;
  }
  char before = '\n';
  if (offset > static_cast<uint64_t>(INT64_MAX) ||
      (offset > 0 && pread(fd_, &before, 1, static_cast<off_t>(offset - 1)) != 1) || before != '\n')
    return unfit();
  file_at_ = offset;
  pos_ = end_ = 0;
  eof_ = false;
  line_ = static_cast<int64_t>(k * samples_.step);
  return true;
}

FolderList::Answer FolderList::PathOf(int64_t number, std::string_view& path) {
  if (!error_.empty()) return Answer::kDamaged;
  if (number < line_ - 1) return Answer::kBackwards;
  if (samples_.count > 0 && number >= line_ + static_cast<int64_t>(samples_.step) &&
      !Jump(static_cast<uint64_t>(number) / samples_.step))
    return Answer::kDamaged;
  while (line_ <= number)
    if (!NextLine()) return error_.empty() ? Answer::kMissing : Answer::kDamaged;
  path = path_;
  return Answer::kFound;
}

bool FolderList::Finish() {
  if (samples_.count > 0 && !Jump(samples_.count - 1)) return false;
  while (NextLine()) {
  }
  return error_.empty();
}

ItemBlockReader::~ItemBlockReader() {
  if (!owns_) return;
  if (map_) munmap(const_cast<char*>(map_), size_);
  if (fd_ >= 0) close(fd_);
}

bool ItemBlockReader::PreadAll(char* to, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd_, to + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

Status ItemBlockReader::Open(const std::string& path, size_t block_size, ItemAccess access) {
  path_ = path;
  auto fd = OpenCatalogueFile(path);
  if (!fd) return fd.error();
  fd_ = *fd;
  // Judged before anything is searched: a file cut short would answer from what is left.
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    const int err = errno;
    return Error{path + ": " + ErrnoText(err), err};
  }
  if (st.st_size == 0) return Error{path + ": the item file is empty (damaged index)"};
  char tail[2] = {0, 0};
  if (st.st_size < 2 || pread(fd_, tail, 2, st.st_size - 2) != 2 || tail[0] != '\r' || tail[1] != '\n')
    return Error{path + ": the item file does not end with CR LF (cut short?)"};
  size_ = limit_ = static_cast<uint64_t>(st.st_size);
  block_size_ = block_size < 64 ? 64 : block_size;
  access_ = access;
  if (access_ != ItemAccess::kRead) {
    if (void* m = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0); m != MAP_FAILED) {
      map_ = static_cast<const char*>(m);
      if (access_ == ItemAccess::kMapWindows) madvise(m, size_, MADV_SEQUENTIAL);
    } else {
      access_ = ItemAccess::kRead;  // read as usual where the file cannot be mapped
    }
  }
  if (!map_) {
    buf_ = PageBuffer(block_size_);
    if (!buf_.data()) return Error{path + ": out of memory"};
  }
  at_ = LineStartFrom(0);
  return std::nullopt;
}

bool ItemBlockReader::ShareRange(const ItemBlockReader& whole, uint64_t begin, uint64_t end) {
  fd_ = whole.fd_;
  owns_ = false;
  path_ = whole.path_;
  access_ = whole.access_;
  map_ = whole.map_;
  size_ = whole.size_;
  block_size_ = whole.block_size_;
  at_ = begin;
  limit_ = std::min(end, size_);
  populated_ = 0;
  begin_ = end_ = 0;
  eof_ = false;
  if (map_) return true;
  buf_ = PageBuffer(block_size_);
  return buf_.data() != nullptr;
}

uint64_t ItemBlockReader::LineStartFrom(uint64_t offset) {
  // A line starts where the byte before it is a line end. The header line ends at the file's first
  // line end, so the search from offset 0 finds the first record.
  uint64_t at = offset == 0 ? 0 : offset - 1;
  char chunk[4096];
  while (at < size_) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, size_ - at));
    const char* bytes = map_ ? map_ + at : chunk;
    if (!map_ && !PreadAll(chunk, want, at)) return size_;
    if (const void* nl = std::memchr(bytes, '\n', want))
      return at + static_cast<uint64_t>(static_cast<const char*>(nl) - bytes) + 1;
    at += want;
  }
  return size_;
}

bool ItemBlockReader::ReadAt(uint64_t offset, size_t size, std::string_view& bytes) {
  if (offset > size_ || size > size_ - offset) return false;
  if (map_) {
    bytes = std::string_view(map_ + offset, size);
    return true;
  }
  if (size > buf_.size() && !buf_.Grow(size, 0)) return false;
  begin_ = end_ = 0;  // the sequential reading is not mixed with this
  if (!PreadAll(buf_.data(), size, offset)) return false;
  bytes = std::string_view(buf_.data(), size);
  return true;
}

bool ItemBlockReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size() && !buf_.Grow(buf_.size() * 2, end_)) return false;  // a line longer than a block
  const size_t want = static_cast<size_t>(std::min<uint64_t>(buf_.size() - end_, limit_ - at_));
  if (want == 0) {
    eof_ = true;
    return true;
  }
  for (;;) {
    ssize_t n = pread(fd_, buf_.data() + end_, want, static_cast<off_t>(at_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) eof_ = true;  // shorter than it was: the last line is found cut below
    end_ += static_cast<size_t>(n);
    at_ += static_cast<uint64_t>(n);
    return true;
  }
}

bool ItemBlockReader::NextMapped(std::string_view& block) {
  if (at_ >= limit_) {
    block = {};
    return true;
  }
  uint64_t end = std::min<uint64_t>(limit_, at_ + block_size_);
  if (end < limit_) {
    const void* nl = memrchr(map_ + at_, '\n', end - at_);
    if (!nl) nl = std::memchr(map_ + end, '\n', limit_ - end);  // a line longer than a block
    if (!nl) return false;
    end = static_cast<uint64_t>(static_cast<const char*>(nl) - map_) + 1;
  } else if (map_[limit_ - 1] != '\n') {
    return false;
  }
  if (access_ == ItemAccess::kMapWindows && end > populated_) {
    // The pages before this block are done with: they leave the search's memory (the page cache
    // keeps them). The next window is made present in one call instead of a fault per page.
    const uint64_t done = PageFloor(at_);
    if (populated_ == 0) populated_ = done;
    const uint64_t held = populated_ > kMapWindow ? PageFloor(populated_ - kMapWindow) : 0;
    if (done > held) madvise(const_cast<char*>(map_) + held, done - held, MADV_DONTNEED);
    const uint64_t to = std::min<uint64_t>(size_, std::max<uint64_t>(end, populated_ + kMapWindow));
#ifdef MADV_POPULATE_READ
    madvise(const_cast<char*>(map_) + populated_, to - populated_, MADV_POPULATE_READ);
#endif
    populated_ = to;
  }
  block = std::string_view(map_ + at_, end - at_);
  at_ = end;
  return true;
}

bool ItemBlockReader::Next(std::string_view& block) {
  if (map_) return NextMapped(block);
  for (;;) {
    const char* base = buf_.data();
    std::string_view unread(base + begin_, end_ - begin_);
    size_t last = unread.rfind('\n');
    if (last == std::string_view::npos && !eof_) {
      if (!Fill()) return false;
      continue;
    }
    if (last == std::string_view::npos && !unread.empty()) return false;  // shrank while being read
    block = last == std::string_view::npos ? unread : unread.substr(0, last + 1);
    begin_ += block.size();
    return true;
  }
}

}  // namespace quelstor
