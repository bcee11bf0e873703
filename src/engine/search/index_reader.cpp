#include "search/index_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/database_entry.h"
#include "search/literal_scan.h"

namespace quelstor {

namespace {
constexpr size_t kFolderBlock = size_t{256} << 10;
}

FolderList::~FolderList() {
  if (fd_ >= 0) close(fd_);
}

FolderList::FolderList(FolderList&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      file_(std::move(o.file_)),
      error_(std::move(o.error_)),
      buf_(std::move(o.buf_)),
      pos_(o.pos_),
      end_(o.end_),
      eof_(o.eof_),
      line_(o.line_),
      path_valid_(false) {}

Result<FolderList> FolderList::Load(const std::string& path) {
  FolderList list;
  list.fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (list.fd_ < 0) return Error{"cannot open " + path + ": " + ErrnoText(errno)};
  list.file_ = path;
  list.buf_.resize(kFolderBlock);
  return list;
}

bool FolderList::Refill() {
  path_valid_ = false;  // the bytes move
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);  // a line longer than a block
  for (;;) {
    ssize_t n = read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && error_.empty()) error_ = "cannot read " + file_ + ": " + ErrnoText(errno);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    end_ += static_cast<size_t>(n);
    return true;
  }
}

bool FolderList::Rewind() {
  path_valid_ = false;
  pos_ = end_ = 0;
  eof_ = false;
  line_ = 0;
  return lseek(fd_, 0, SEEK_SET) == 0;
}

bool FolderList::PathOf(int64_t number, std::string_view& path) {
  if (number < 0 || fd_ < 0) return false;
  if (number == line_ && path_valid_) {  // the entries of one folder come together
    path = path_;
    return true;
  }
  if ((line_ < 0 || number < line_) && !Rewind()) return false;
  if (line_ < number) {
    path_valid_ = false;
    size_t lines = static_cast<size_t>(number - line_);
    for (;;) {
      const char* b = buf_.data();
      pos_ = static_cast<size_t>(SkipLines(b + pos_, b + end_, lines) - b);
      if (lines == 0) break;
      if (eof_ || !Refill()) {
        line_ = -1;  // somewhere in the last line: start again at the next question
        return false;
      }
    }
    line_ = number;
  }
  const void* nl;
  while (!(nl = std::memchr(buf_.data() + pos_, '\n', end_ - pos_)) && !eof_) Refill();
  const char* b = buf_.data();
  const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - b) : end_;
  std::string_view line(b + pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t sep = line.find(kFieldSep);
  if (line.empty() || sep == std::string_view::npos) return false;
  path = path_ = line.substr(sep + kFieldSep.size());
  path_valid_ = true;
  return true;
}

ItemBlockReader::~ItemBlockReader() {
  if (fd_ >= 0) close(fd_);
}

Status ItemBlockReader::Open(const std::string& path, size_t block_size) {
  path_ = path;
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Error{path + ": " + ErrnoText(errno)};
  buf_.resize(block_size < 64 ? 64 : block_size);
  return std::nullopt;
}

bool ItemBlockReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);  // a line longer than a block
  for (;;) {
    ssize_t n = read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) eof_ = true;
    end_ += static_cast<size_t>(n);
    return true;
  }
}

bool ItemBlockReader::Next(std::string_view& block) {
  for (;;) {
    const char* base = buf_.data();
    std::string_view unread(base + begin_, end_ - begin_);
    size_t last = unread.rfind('\n');
    if (last == std::string_view::npos && !eof_) {
      if (!Fill()) return false;
      continue;
    }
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
