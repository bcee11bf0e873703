// Reading the two index files for a search: the folder file (line k is folder k) and the item file,
// both in blocks of whole lines, so a run never copies the lines it does not keep and never maps a
// file that another process might truncate meanwhile. The buffers come with their pages present:
// on a virtual machine, faulting them in one by one costs as much as reading a small catalogue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "search/page_buffer.h"

namespace quelstor {

// The folder file, read forward as far as the folders asked for. Item files ask for rising folder
// numbers (the entries of a folder come together, folders in file order), so one cursor walks
// through the file once and every byte is read once: a search that finds little reads little, and
// no table of line offsets is kept. The file's own structure is checked on the way: line k must
// start with the number k and the field separator, and the file must end with CR LF. Finish() reads
// the rest, so a run that read the item file to its end has judged the whole folder file.
class FolderList {
 public:
  FolderList() = default;
  ~FolderList();
  FolderList(FolderList&& other) noexcept;
  FolderList& operator=(FolderList&&) = delete;
  FolderList(const FolderList&) = delete;
  FolderList& operator=(const FolderList&) = delete;

  // Opens the folder file; an error when it cannot be opened.
  static Result<FolderList> Load(const std::string& path);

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

  // Why the file is damaged or could not be read, naming it; or empty.
  const std::string& error() const { return error_; }

 private:
  bool NextLine();  // reads and checks line line_; false at the end of the file or on damage
  bool Refill();    // moves the unread bytes to the front and reads more; false at the end
  bool Damaged(const std::string& why);

  int fd_ = -1;
  std::string file_, error_;
  PageBuffer buf_;
  size_t pos_ = 0, end_ = 0;  // the cursor and the end of the bytes read
  bool eof_ = false;
  int64_t line_ = 0;       // the number of the next line to read
  std::string_view path_;  // the path of line line_ - 1
};

class ItemBlockReader {
 public:
  ItemBlockReader() = default;
  ~ItemBlockReader();
  ItemBlockReader(const ItemBlockReader&) = delete;
  ItemBlockReader& operator=(const ItemBlockReader&) = delete;

  // Opens the item file; `block_size` is the usual size of a block (tests make it small). Blocks that
  // fit the processor's cache make the copy out of the page cache and the scan after it cheap. An
  // error, naming the file, also for a file that is empty or does not end with CR LF (cut short):
  // such a file is not searched at all.
  Status Open(const std::string& path, size_t block_size = size_t{256} << 10);

  // The next run of whole lines, each ending with "\n"; the header line is already left out. Empty
  // at the end of the file; false on a read error, or when the file no longer ends with a line end.
  bool Next(std::string_view& block);

 private:
  bool Fill();

  int fd_ = -1;
  std::string path_;
  PageBuffer buf_;
  size_t begin_ = 0, end_ = 0;  // unread bytes in buf_
  bool eof_ = false, header_done_ = false;
};

}  // namespace quelstor
