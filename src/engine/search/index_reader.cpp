#include "search/index_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/database_entry.h"

namespace quelstor {

Result<FolderList> FolderList::Load(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text) return text.error();
  FolderList list;
  list.text_ = std::move(*text);
  const std::string& t = list.text_;
  for (size_t at = 0; at < t.size();) {
    list.starts_.push_back(at);
    size_t nl = t.find('\n', at);
    at = nl == std::string::npos ? t.size() : nl + 1;
  }
  return list;
}

bool FolderList::PathOf(int64_t number, std::string_view& path) const {
  if (number < 0 || static_cast<uint64_t>(number) >= starts_.size()) return false;
  const size_t i = static_cast<size_t>(number);
  const size_t begin = starts_[i];
  size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
  std::string_view line(text_.data() + begin, end - begin);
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
