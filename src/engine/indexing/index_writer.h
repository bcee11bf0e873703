// Writes the two index files of one database (lines formatted by format/index_format.h) through
// large buffers, so the scanner's hot loop formats records without allocating and the kernel sees
// few big writes.
//
// The name index (format/name_index_format.h) is built from the same records, handed to its builder
// with where each name lies in the written bytes, and written beside the pair when the item file is
// named RealName.dbt; it goes in with the pair, in the same swap.
//
// The records go to two temporary files beside the final ones; the old pair stays whole and readable
// until the new one replaces it (Close, or Finish and SwapIn), so a crash, a full disk or a Stop never
// leaves a torn or shrunken index. A writer destroyed before that removes its temporaries.
//
// Errors are sticky: the first failed write (full disk, I/O error) is kept with the file name and the
// cause, later records are dropped, and Close() reports it. Callers test failed() when they want to
// stop early.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/result.h"
#include "format/index_format.h"
#include "indexing/name_index_builder.h"

namespace quelstor {

// The inode and modification time (ns) a file had when the walk examined it (0 and 0: unknown), kept by
// item record for the side passes: the content hashes reuse a file's hash when both are unchanged, and
// asking the walk's figures again would cost a second stat of every file.
struct ItemStamp {
  uint64_t inode = 0;
  int64_t mtime_ns = 0;
};

class IndexFileWriter {
 public:
  IndexFileWriter();
  ~IndexFileWriter();  // closes without reporting; call Close() to learn about errors
  IndexFileWriter(const IndexFileWriter&) = delete;
  IndexFileWriter& operator=(const IndexFileWriter&) = delete;

  // Creates the two temporary files, the header line goes into the item file. The files at
  // `item_path` and `folder_path` are not touched.
  Status Open(const std::string& item_path, const std::string& folder_path);

  // "number[///]path" into the folder file.
  void FolderRecord(int32_t number, std::string_view path);
  // "folder[///]name[///]type[///]size[///]modified" into the item file.
  void ItemRecord(int32_t folder, std::string_view name, char type, int64_t size, int64_t modified);

  // Whether StampItem keeps what it is handed (off at first; Open keeps the choice, clears the stamps).
  void KeepItemStamps(bool keep) { keep_stamps_ = keep; }
  // The stamp of the item record written last; called after each ItemRecord when stamps are kept.
  void StampItem(uint64_t inode, int64_t mtime_ns) {
    if (keep_stamps_) stamps_.push_back({inode, mtime_ns});
  }
  // One per item record in record order when kept (and every record got one), else empty.
  const std::vector<ItemStamp>& item_stamps() const { return stamps_; }

  // Flushes both temporaries to disk and closes them, then writes the name index naming them; the
  // first error met since Open, if any. After an error the temporaries are removed.
  Status Finish();
  // Puts the finished pair in place of the old one as one step (pair_swap.h); the caller holds the
  // registry lock exclusively. `name` names the swap's journal (the database's RealName).
  // `also` are further finished temporaries that go in with the pair (the registry that counts it, its
  // side files); `removals` are plain names of files that leave in the same step (side files the
  // database no longer wants).
  Status SwapIn(const std::string& databases_folder, const std::string& name,
                std::vector<TemporaryFile> also = {}, const std::vector<std::string>& removals = {});
  // Removes the temporaries, keeping the old pair.
  void Discard();
  // Finish, then both renames without a journal or a lock: for a pair nobody else reads yet.
  Status Close();

  bool failed() const { return error_.has_value(); }
  // The finished temporaries (after Finish), for the side passes that read the new pair.
  const std::string& item_temporary() const { return items_.tmp.path; }
  const std::string& folder_temporary() const { return folders_.tmp.path; }
  int64_t item_bytes() const { return items_.written + static_cast<int64_t>(items_.buf.size()); }
  int64_t folder_bytes() const { return folders_.written + static_cast<int64_t>(folders_.buf.size()); }

 private:
  struct File {
    int fd = -1;
    std::string path;  // the final name
    TemporaryFile tmp;
    std::string buf;  // pending bytes; flushed when it passes the threshold
    int64_t written = 0;
  };
  void Flush(File& f);
  void MaybeFlush(File& f) {
    if (f.buf.size() >= kFlushAt) Flush(f);
  }
  void Fail(const File& f, const char* what, int err);

  static constexpr size_t kFlushAt = 1 << 20;
  File items_, folders_;
  std::unique_ptr<NameIndexBuilder> names_;       // null when the pair has no name index
  std::vector<NameIndexBuilder::Entry> entries_;  // the item lines in items_.buf, for names_
  std::string names_path_;
  TemporaryFile names_tmp_;
  Status error_;
  bool keep_stamps_ = false;
  std::vector<ItemStamp> stamps_;
};

}  // namespace quelstor
