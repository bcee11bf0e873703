#include "search/index_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/database_entry.h"

namespace quelstor {

Result<FolderList> FolderList::Load(const std::string& path) {
  // One allocation of the file's size and one read into it: growing a string chunk by chunk costs
  // more in page faults and copies than the search of a large catalogue itself.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open " + path + ": " + ErrnoText(errno)};
  FolderList list;
  struct stat st;
  size_t capacity = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
  list.text_.reset(new char[capacity]);
  for (;;) {
    if (list.size_ == capacity) {  // the file grew since fstat
      auto bigger = std::make_unique<char[]>(capacity * 2);
      std::memcpy(bigger.get(), list.text_.get(), list.size_);
      list.text_ = std::move(bigger);
      capacity *= 2;
    }
    ssize_t n = read(fd, list.text_.get() + list.size_, capacity - list.size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      return Error{"cannot read " + path + ": " + ErrnoText(err)};
    }
    if (n == 0) break;
    list.size_ += static_cast<size_t>(n);
  }
  close(fd);
  return list;
}

bool FolderList::PathOf(int64_t number, std::string_view& path) {
  if (number < 0) return false;
  const auto i = static_cast<uint64_t>(number);
  const char* t = text_.get();
  while (starts_.size() <= i && scanned_ < size_) {
    starts_.push_back(scanned_);
    const void* nl = std::memchr(t + scanned_, '\n', size_ - scanned_);
    scanned_ = nl ? static_cast<size_t>(static_cast<const char*>(nl) - t) + 1 : size_;
  }
  if (i >= starts_.size()) return false;
  const size_t begin = starts_[i];
  const size_t end = i + 1 < starts_.size() ? starts_[i + 1] : scanned_;
  std::string_view line(t + begin, end - begin);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  size_t sep = line.find(kFieldSep);
  if (sep == std::string_view::npos) return false;
  path = line.substr(sep + kFieldSep.size());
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
