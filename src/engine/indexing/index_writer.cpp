/*
 * Turns a stream of folder and item records into a finished index pair and, where the item path
 * allows it, a name index. Open creates the pair's temporaries, the record methods append lines to
 * one buffer per file, and Flush writes a full buffer out and passes item lines on to the name
 * index builder. SwapIn and Close both run Finish first, then put the files in place. The steps
 * share error_: once it is set, records are ignored and Finish removes the temporaries.
 */
#include "indexing/index_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/pair_swap.h"
#include "format/index_format.h"
#include "format/name_index_format.h"

namespace quelstor {

IndexFileWriter::IndexFileWriter() = default;

IndexFileWriter::~IndexFileWriter() {
  Discard();
}

void IndexFileWriter::Fail(const File& f, const char* what, int err) {
  if (!error_) error_ = Error{std::string(what) + " " + f.path + ": " + ErrnoText(err)};
}

void IndexFileWriter::Discard() {
  DiscardTemporary(items_.tmp);
  DiscardTemporary(folders_.tmp);
  DiscardTemporary(names_tmp_);
  // These are copies of the descriptors in tmp, so they must be dropped together with them; Finish
  // skips a file whose fd is -1.
  items_.fd = folders_.fd = -1;
}

Status IndexFileWriter::Open(const std::string& item_path, const std::string& folder_path) {
  Discard();
  error_.reset();
  stamps_.clear();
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
  items_.buf.append(kIndexLineEnd);
  entries_.clear();
  names_.reset();
  names_path_.clear();
  // The strict comparison leaves a path that is nothing but the extension without a name index.
  if (item_path.size() > kItemFileExt.size() &&
      std::string_view(item_path).substr(item_path.size() - kItemFileExt.size()) == kItemFileExt) {
    names_path_ = item_path.substr(0, item_path.size() - kItemFileExt.size()).append(kNameIndexExt);
    names_ = std::make_unique<NameIndexBuilder>();
    entries_.reserve(kFlushAt / 16);  // item lines are longer than 16 bytes
  }
  return std::nullopt;
}

void IndexFileWriter::Flush(File& f) {
  // Taken before f.written moves on, because entries count from the start of this buffer: at
  // offset 1048600, an entry with line offset 40 describes the line at file byte 1048640.
  const auto offset = static_cast<uint64_t>(f.written);
  size_t done = 0;
  while (!error_ && done < f.buf.size()) {
    ssize_t n = ::write(f.fd, f.buf.data() + done, f.buf.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(f, "cannot write", errno);
    } else {
      // A write may accept only part of the buffer; the next turn resumes at done.
      done += static_cast<size_t>(n);
    }
  }
  f.written += static_cast<int64_t>(done);
  // The lines written go on to the name index with their entries, and emptied buffers of earlier
  // ones come back.
  if (&f == &items_ && names_ && !error_ && !f.buf.empty()) {
    auto spare = names_->Items(NameIndexBuilder::Chunk{offset, std::move(f.buf), std::move(entries_)});
    f.buf = std::move(spare.bytes);
    entries_ = std::move(spare.entries);
  }
  f.buf.clear();
  if (&f == &items_) entries_.clear();
}

void IndexFileWriter::FolderRecord(int32_t number, std::string_view path) {
  if (error_) return;
  std::string& b = folders_.buf;
  // Noted before the append, so that the new line can be cut out of the buffer and its file
  // position computed as written plus line_at.
  const size_t line_at = b.size();
  AppendFolderLine(b, number, path);
  if (names_)
    names_->Folder(static_cast<uint64_t>(folders_.written) + line_at, std::string_view(b).substr(line_at));
  MaybeFlush(folders_);
}

void IndexFileWriter::ItemRecord(int32_t folder, std::string_view name, char type, int64_t size,
                                 int64_t modified) {
  if (error_) return;
  std::string& b = items_.buf;
  const size_t line_at = b.size();
  const size_t name_at = AppendItemLine(b, folder, name, type, size, modified);
  // Offsets below 4 GB: the buffer is flushed at kFlushAt.
  if (names_)
    entries_.push_back(
        {static_cast<uint32_t>(line_at), static_cast<uint32_t>(name_at), static_cast<uint32_t>(name.size())});
  MaybeFlush(items_);
}

Status IndexFileWriter::Finish() {
  PairFileStamp stamps[2];
  int k = 0;
  bool stamped = true;
  for (File* f : {&items_, &folders_}) {
    PairFileStamp& stamp = stamps[k++];
    // A caller may have run Finish before SwapIn or Close runs it again; a file without an open
    // descriptor is passed over without an error.
    if (f->fd < 0) {
      stamped = false;
      continue;
    }
    Flush(*f);
    // Taken after the last write: the rename that puts the file in place keeps size, inode and time.
    if (!StampOf(f->fd, stamp)) stamped = false;
    if (!error_) {
      if (Status st = FinishTemporary(f->tmp)) error_ = st;
    }
    f->fd = f->tmp.fd;
  }
  // When either stamp could not be taken, the pair still finishes, but without a name index.
  if (!error_ && names_ && stamped) {
    if (auto tmp = CreateTemporaryBeside(names_path_)) {
      names_tmp_ = *tmp;
      Status st = names_->Write(names_tmp_.fd, names_tmp_.path, stamps[0], stamps[1]);
      if (!st) st = FinishTemporary(names_tmp_);
      if (st) error_ = st;
    } else {
      error_ = tmp.error();
    }
  }
  // Being null also keeps a repeated Finish from building a second name index over names_tmp_.
  names_.reset();  // its memory is not needed any more
  if (error_) Discard();
  return error_;
}

Status IndexFileWriter::SwapIn(const std::string& databases_folder, const std::string& name,
                               std::vector<TemporaryFile> also, const std::vector<std::string>& removals) {
  if (Status st = Finish()) {
    // The caller has handed these over, so they are removed here when the pair itself fails.
    for (auto& t : also) DiscardTemporary(t);
    return st;
  }
  std::vector<TemporaryFile> pair{items_.tmp, folders_.tmp};
  if (!names_tmp_.path.empty()) pair.push_back(names_tmp_);
  for (auto& t : also) pair.push_back(t);
  // Cleared before the swap, so that a later Discard or the destructor cannot remove files the
  // swap now owns.
  items_.tmp = folders_.tmp = names_tmp_ = TemporaryFile{};
  return SwapInTogether(databases_folder, name, pair, removals);
}

Status IndexFileWriter::Close() {
  if (Status st = Finish()) return st;
  for (TemporaryFile* t : {&items_.tmp, &folders_.tmp, &names_tmp_}) {
    // An empty path here means that no name index was made.
    if (t->path.empty()) continue;
    if (Status st = RenameTemporary(*t)) {
      Discard();
      return st;
    }
  }
  return std::nullopt;
}

}  // namespace quelstor
