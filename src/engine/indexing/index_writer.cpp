#include "indexing/index_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/pair_swap.h"
#include "indexing/index_format.h"

namespace quelstor {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

template <class Int>
void AppendNumber(std::string& out, Int v) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

}  // namespace

void AppendRecordName(std::string& out, std::string_view name) {
  size_t start = out.size();
  out.append(name);
  for (size_t i = start; i < out.size(); ++i)
    if (out[i] == '\r' || out[i] == '\n') out[i] = '?';
}

IndexFileWriter::IndexFileWriter() = default;

IndexFileWriter::~IndexFileWriter() { Discard(); }

void IndexFileWriter::Fail(const File& f, const char* what, int err) {
  if (!error_) error_ = Error{std::string(what) + " " + f.path + ": " + ErrnoText(err)};
}

void IndexFileWriter::Discard() {
  DiscardTemporary(items_.tmp);
  DiscardTemporary(folders_.tmp);
  items_.fd = folders_.fd = -1;
}

Status IndexFileWriter::Open(const std::string& item_path, const std::string& folder_path) {
  Discard();
  error_.reset();
  items_ = File{-1, item_path, {}, {}, 0};
  folders_ = File{-1, folder_path, {}, {}, 0};
  for (File* f : {&items_, &folders_}) {
    f->buf.reserve(kFlushAt + 8192);
    auto tmp = CreateTemporaryBeside(f->path);
    if (!tmp) {
      error_ = tmp.error();
      Discard();
      return error_;
    }
    f->tmp = *tmp;
    f->fd = f->tmp.fd;
  }
  items_.buf.append(kItemFileHeader);
  items_.buf.append(kLineEnd);
  return std::nullopt;
}

void IndexFileWriter::Flush(File& f) {
  size_t done = 0;
  while (!error_ && done < f.buf.size()) {
    ssize_t n = ::write(f.fd, f.buf.data() + done, f.buf.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(f, "cannot write", errno);
    } else {
      done += static_cast<size_t>(n);
    }
  }
  f.written += static_cast<int64_t>(done);
  f.buf.clear();
}

void IndexFileWriter::FolderRecord(int32_t number, std::string_view path) {
  if (error_) return;
  std::string& b = folders_.buf;
  AppendNumber(b, number);
  b.append(kFieldSep);
  AppendRecordName(b, path);
  b.append(kLineEnd);
  MaybeFlush(folders_);
}

void IndexFileWriter::ItemRecord(int32_t folder, std::string_view name, char type, int64_t size,
                                 int64_t modified) {
  if (error_) return;
  std::string& b = items_.buf;
  AppendNumber(b, folder);
  b.append(kFieldSep);
  AppendRecordName(b, name);
  b.append(kFieldSep);
  b.push_back(type);
  b.append(kFieldSep);
  AppendNumber(b, size);
  b.append(kFieldSep);
  AppendNumber(b, modified);
  b.append(kLineEnd);
  MaybeFlush(items_);
}

Status IndexFileWriter::Finish() {
  for (File* f : {&items_, &folders_}) {
    if (f->fd < 0) continue;
    Flush(*f);
    if (!error_) {
      if (Status st = FinishTemporary(f->tmp)) error_ = st;
    }
    f->fd = f->tmp.fd;
  }
  if (error_) Discard();
  return error_;
}

Status IndexFileWriter::SwapIn(const std::string& databases_folder, const std::string& name,
                               std::vector<TemporaryFile> also) {
  if (Status st = Finish()) {
    for (auto& t : also) DiscardTemporary(t);
    return st;
  }
  std::vector<TemporaryFile> pair{items_.tmp, folders_.tmp};
  for (auto& t : also) pair.push_back(t);
  items_.tmp = folders_.tmp = TemporaryFile{};
  return SwapInTogether(databases_folder, name, pair);
}

Status IndexFileWriter::Close() {
  if (Status st = Finish()) return st;
  for (File* f : {&items_, &folders_}) {
    if (f->tmp.path.empty()) continue;
    if (Status st = RenameTemporary(f->tmp)) {
      Discard();
      return st;
    }
  }
  return std::nullopt;
}

}  // namespace quelstor
