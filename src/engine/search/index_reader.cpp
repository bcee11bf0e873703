#include "search/index_reader.h"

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
}

FolderList::~FolderList() {
  if (fd_ >= 0) close(fd_);
}

FolderList::FolderList(FolderList&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      samples_(o.samples_),
      file_(std::move(o.file_)),
      error_(std::move(o.error_)),
      buf_(std::move(o.buf_)),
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
    ssize_t n = read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Damaged("cannot read: " + ErrnoText(errno));
    if (n == 0) {
      eof_ = true;
      return false;
    }
    end_ += static_cast<size_t>(n);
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
  char before = '\n';
  if (offset > static_cast<uint64_t>(INT64_MAX) ||
      (offset > 0 && pread(fd_, &before, 1, static_cast<off_t>(offset - 1)) != 1) || before != '\n' ||
      lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return Damaged("the name index does not fit the folder file (line " +
                   std::to_string(k * samples_.step + 1) + ")");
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
  if (map_) munmap(const_cast<char*>(map_), size_);
  if (fd_ >= 0) close(fd_);
}

Status ItemBlockReader::Open(const std::string& path, size_t block_size) {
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
  size_ = static_cast<uint64_t>(st.st_size);
  block_size_ = block_size < 64 ? 64 : block_size;
  if (void* m = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0); m != MAP_FAILED) {
    map_ = static_cast<const char*>(m);
    return std::nullopt;
  }
  buf_ = PageBuffer(block_size_);
  if (!buf_.data()) return Error{path + ": out of memory"};
  return std::nullopt;
}

bool ItemBlockReader::ReadAt(uint64_t offset, size_t size, std::string_view& bytes) {
  if (offset > size_ || size > size_ - offset) return false;
  if (map_) {
    bytes = std::string_view(map_ + offset, size);
    return true;
  }
  if (size > buf_.size() && !buf_.Grow(size, 0)) return false;
  begin_ = end_ = 0;  // the sequential reading is not mixed with this
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd_, buf_.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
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
  for (;;) {
    ssize_t n = read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) eof_ = true;
    end_ += static_cast<size_t>(n);
    return true;
  }
}

bool ItemBlockReader::NextMapped(std::string_view& block) {
  size_t at = begin_;
  if (!header_done_) {
    const void* nl = std::memchr(map_, '\n', size_);
    at = nl ? static_cast<size_t>(static_cast<const char*>(nl) - map_) + 1 : size_;
    header_done_ = true;
  }
  if (at >= size_) {
    begin_ = size_;
    block = {};
    return true;
  }
  size_t end = std::min<size_t>(size_, at + block_size_);
  if (end < size_) {
    const void* nl = memrchr(map_ + at, '\n', end - at);
    if (!nl) nl = std::memchr(map_ + end, '\n', size_ - end);  // a line longer than a block
    if (!nl) return false;
    end = static_cast<size_t>(static_cast<const char*>(nl) - map_) + 1;
  } else if (map_[size_ - 1] != '\n') {
    return false;
  }
  block = std::string_view(map_ + at, end - at);
  begin_ = end;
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
    if (!header_done_ && !block.empty()) {
      size_t nl = block.find('\n');
      block = nl == std::string_view::npos ? std::string_view() : block.substr(nl + 1);
      header_done_ = true;
      if (block.empty()) continue;
    }
    return true;
  }
}

}  // namespace quelstor
