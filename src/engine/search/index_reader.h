// Reading the two index files for a search: the folder file (line k is folder k) and the item file,
// both in blocks of whole lines, so a run never copies the lines it does not keep and never maps a
// file that another process might truncate meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

// The folder file, read as far as the folders asked for. Item files ask for rising folder numbers
// (the entries of a folder come together, folders in file order), so a cursor walks forward through
// the file once; a smaller number than the last one (a file out of order) starts again from the
// top. A search that finds little reads little of the file, and no table of line offsets is kept.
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

  // The path of folder `number` (the text after the first field separator of line `number`), or
  // false when the file has no such line, the line has no separator or the file cannot be read. The
  // view stays valid until the next call.
  bool PathOf(int64_t number, std::string_view& path);

  // Why the file could not be read further, or empty.
  const std::string& error() const { return error_; }

 private:
  bool Refill();  // moves the unread bytes to the front and reads more; false at the end
  bool Rewind();

  int fd_ = -1;
  std::string file_, error_;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;  // the cursor and the end of the bytes read
  bool eof_ = false;
  int64_t line_ = 0;       // the line the cursor stands at the start of; -1: rewind first
  std::string_view path_;  // that line's path, once found
  bool path_valid_ = false;
};

class ItemBlockReader {
 public:
  ItemBlockReader() = default;
  ~ItemBlockReader();
  ItemBlockReader(const ItemBlockReader&) = delete;
  ItemBlockReader& operator=(const ItemBlockReader&) = delete;

  // Opens the item file; `block_size` is the usual size of a block (tests make it small). Blocks that
  // fit the processor's cache make the copy out of the page cache and the scan after it cheap.
  Status Open(const std::string& path, size_t block_size = size_t{256} << 10);

  // The next run of whole lines, each ending with "\n" except possibly the last line of the file;
  // the header line is already left out. Empty at the end of the file; false on a read error.
  bool Next(std::string_view& block);

 private:
  bool Fill();

  int fd_ = -1;
  std::string path_;
  std::vector<char> buf_;
  size_t begin_ = 0, end_ = 0;  // unread bytes in buf_
  bool eof_ = false, header_done_ = false;
};

}  // namespace quelstor
