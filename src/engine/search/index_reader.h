// Reading the two index files for a search: the folder file (line k is folder k) and the item file,
// both in blocks of whole lines, so a run never copies the lines it does not keep. The pair is only
// ever replaced by rename, never rewritten in place, so a file a search has open keeps its bytes.
// The item file is read with pread into one reused buffer that fits the processor's cache: on the
// machines measured (bench/bench_scan_access.sh) that beat a mapping, whose page faults on 4 KB
// pages cost more than the copy and whose pages all count as the search's resident memory. The
// folder file is read forward in blocks, most searches needing only a part of it. Every read names
// its offset, so two readers can share one open file (a scan split over two cores).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "search/name_index.h"
#include "search/page_buffer.h"

namespace quelstor {

// The folder file, read forward as far as the folders asked for. Item files ask for rising folder
// numbers (the entries of a folder come together, folders in file order), so one cursor walks
// through the file once and every byte is read once: a search that finds little reads little, and
// no table of line offsets is built (a name index brings one: UseSamples). The file's own structure is
// checked on the way: line k must start with the number k and the field separator, and the file must end with
// CR LF. Finish() reads the rest, so a run that read the item file to its end has judged the whole folder
// file.
class FolderList {
 public:
  FolderList() = default;
  ~FolderList();
  FolderList(FolderList&& other) noexcept;
  FolderList& operator=(FolderList&&) = delete;
  FolderList(const FolderList&) = delete;
  FolderList& operator=(const FolderList&) = delete;

  // Opens the folder file, which must be a regular file (catalogue_file.h): an error naming it when
  // it cannot be opened or is something else, whose code is ENOENT when nothing is there.
  static Result<FolderList> Load(const std::string& path);
  // A second cursor over the same open file (the same bytes, even if the file was replaced since),
  // starting at folder 0 with the same kept offsets.
  static Result<FolderList> Share(const FolderList& other);

  enum class Answer {
    kFound,
    kMissing,    // the file ends before folder `number`
    kBackwards,  // a smaller number than one asked before: the item file is out of order
    kDamaged,    // the folder file is damaged or cannot be read; error() says how
  };
  // The path of folder `number` (the text after the first field separator of its line). The view
  // stays valid until the next call.
  Answer PathOf(int64_t number, std::string_view& path);

  // Reads and checks the rest of the file; false (error() set) when it is damaged or unreadable.
  bool Finish();

  // Lets PathOf jump ahead to a kept line offset instead of reading every line before a far folder
  // (a search that visits only parts of the item file). A jump lands only on a line start, and the
  // line found there must be the record of its number, as every line read is checked. With samples,
  // Finish() reads from the last kept offset: the lines jumped over are not judged.
  void UseSamples(const FolderSamples& samples) { samples_ = samples; }

  int fd() const { return fd_; }
  // Why the file is damaged or could not be read, naming it; or empty.
  const std::string& error() const { return error_; }

 private:
  bool NextLine();  // reads and checks line line_; false at the end of the file or on damage
  bool Refill();    // moves the unread bytes to the front and reads more; false at the end
  bool Damaged(const std::string& why);
  bool Jump(uint64_t k);  // to kept line k x step, when that is ahead of the cursor

  int fd_ = -1;
  FolderSamples samples_;
  std::string file_, error_;
  PageBuffer buf_;
  uint64_t file_at_ = 0;      // where the next read starts in the file
  size_t pos_ = 0, end_ = 0;  // the cursor and the end of the bytes read
  bool eof_ = false;
  int64_t line_ = 0;       // the number of the next line to read
  std::string_view path_;  // the path of line line_ - 1
};

// How the item file's bytes reach the scan. kRead is what searches use; the others are kept so that
// bench/bench_scan_access.sh can measure them against it on the machine at hand.
enum class ItemAccess {
  kRead,        // pread into one reused buffer
  kMap,         // the whole file mapped, blocks are views into it
  kMapWindows,  // mapped, each window of kMapWindow bytes populated ahead in one call and let go after
};

class ItemBlockReader {
 public:
  ItemBlockReader() = default;
  ~ItemBlockReader();
  ItemBlockReader(const ItemBlockReader&) = delete;
  ItemBlockReader& operator=(const ItemBlockReader&) = delete;

  // Opens the item file; `block_size` is the usual size of a block (tests make it small). Blocks that
  // fit the processor's cache make the copy out of the page cache and the scan after it cheap. An
  // error, naming the file, when it cannot be opened or is not a regular file (its code ENOENT when
  // nothing is there), also for a file that is empty or does not end with CR LF (cut short): such a
  // file is not searched at all.
  Status Open(const std::string& path, size_t block_size = size_t{256} << 10,
              ItemAccess access = ItemAccess::kRead);

  // Makes this reader read only the lines in bytes [begin, end) of the file `whole` has open (which
  // must outlive it): `begin` is a line start after the header line, `end` the file's size or a line
  // start. Returns false when the memory for it cannot be had.
  bool ShareRange(const ItemBlockReader& whole, uint64_t begin, uint64_t end);
  // Limits this reader (not yet read from) to the lines before byte `end`, a line start.
  void EndAt(uint64_t end) { limit_ = end; }
  // The start of the first line at or after byte `offset` that is not the header line; the file's
  // size when there is none. Read on its own, it does not move the reader.
  uint64_t LineStartFrom(uint64_t offset);

  // The next run of whole lines, each ending with "\n"; the header line is already left out. Empty
  // at the end of the file; false on a read error, or when the file no longer ends with a line end.
  // The view stays valid until the next call.
  bool Next(std::string_view& block);

  // Bytes [offset, offset + size) of the file, read on their own; false on a read error or when the
  // file is shorter. The view stays valid until the next call.
  bool ReadAt(uint64_t offset, size_t size, std::string_view& bytes);

  int fd() const { return fd_; }
  uint64_t file_size() const { return size_; }

 private:
  bool Fill();
  bool NextMapped(std::string_view& block);
  bool PreadAll(char* to, size_t size, uint64_t offset);

  int fd_ = -1;
  bool owns_ = true;  // false for a reader sharing another's file
  std::string path_;
  ItemAccess access_ = ItemAccess::kRead;
  const char* map_ = nullptr;  // the whole file, when mapped
  uint64_t populated_ = 0;     // kMapWindows: bytes [window start, populated_) are present
  size_t block_size_ = 0;
  PageBuffer buf_;
  size_t begin_ = 0, end_ = 0;  // unread bytes in buf_
  uint64_t size_ = 0;
  uint64_t at_ = 0;     // the next byte to read (or, mapped, to hand out)
  uint64_t limit_ = 0;  // the end of what this reader reads
  bool eof_ = false;
};

}  // namespace quelstor
