#include "search/index_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/database_entry.h"
#include "search/literal_scan.h"

namespace quelstor {

Result<FolderList> FolderList::Load(const std::string& path) {
  // One buffer of the file's size, its pages present from the start, and one read into it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open " + path + ": " + ErrnoText(errno)};
  FolderList list;
  struct stat st;
  size_t capacity = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
  list.text_ = PageBuffer(capacity);
  for (;;) {
    if (list.size_ == list.text_.size()) {  // the file grew since fstat (or no memory)
      PageBuffer bigger(std::max<size_t>(4096, list.size_ * 2));
      if (!bigger.data()) {
        close(fd);
        return Error{"cannot read " + path + ": out of memory"};
      }
      if (list.size_) std::memcpy(bigger.data(), list.text_.data(), list.size_);
      list.text_ = std::move(bigger);
    }
    ssize_t n = read(fd, list.text_.data() + list.size_, list.text_.size() - list.size_);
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
  if (number == cursor_number_ && cursor_path_valid_) {  // the entries of one folder come together
    path = cursor_path_;
    return true;
  }
  cursor_path_valid_ = false;
  const char* t = text_.data();
  if (number < cursor_number_) cursor_number_ = 0, cursor_ = 0;
  if (cursor_number_ < number) {
    size_t lines = static_cast<size_t>(number - cursor_number_);
    const char* after = SkipLines(t + cursor_, t + size_, lines);
    cursor_ = static_cast<size_t>(after - t);
    cursor_number_ = number - static_cast<int64_t>(lines);
    if (lines > 0) return false;  // fewer lines than that
  }
  if (cursor_ >= size_) return false;
  const void* nl = std::memchr(t + cursor_, '\n', size_ - cursor_);
  const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - t) : size_;
  std::string_view line(t + cursor_, end - cursor_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t sep = line.find(kFieldSep);
  if (sep == std::string_view::npos) return false;
  path = cursor_path_ = line.substr(sep + kFieldSep.size());
  cursor_path_valid_ = true;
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
