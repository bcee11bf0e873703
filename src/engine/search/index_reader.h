// Reading the two index files for a search: the folder file whole (line k is folder k), the item file
// in large blocks of whole lines, so a run never copies the lines it does not keep and never maps a
// file that another process might truncate meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

class FolderList {
 public:
  static Result<FolderList> Load(const std::string& path);

  // The path of folder `number` (the text after the first field separator of line `number`), or
  // false when the file has no such line or the line has no separator. Lines are located on first
  // use, up to the one asked for, so a search with few hits does not index the whole file.
  bool PathOf(int64_t number, std::string_view& path);

 private:
  std::unique_ptr<char[]> text_;
  size_t size_ = 0;
  size_t scanned_ = 0;          // lines are located up to here
  std::vector<size_t> starts_;  // offset of each located line
};

class ItemBlockReader {
 public:
  ItemBlockReader() = default;
  ~ItemBlockReader();
  ItemBlockReader(const ItemBlockReader&) = delete;
  ItemBlockReader& operator=(const ItemBlockReader&) = delete;

  // Opens the item file; `block_size` is the usual size of a block (tests make it small).
  Status Open(const std::string& path, size_t block_size = size_t{4} << 20);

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
