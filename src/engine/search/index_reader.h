// Reading the two index files for a search: the folder file whole (line k is folder k), the item file
// in large blocks of whole lines, so a run never copies the lines it does not keep and never maps a
// file that another process might truncate meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

class FolderList {
 public:
  static Result<FolderList> Load(const std::string& path);

  // The path of folder `number` (the text after the first field separator of line `number`), or
  // false when the file has no such line or the line has no separator.
  bool PathOf(int64_t number, std::string_view& path) const;
  size_t size() const { return starts_.size(); }

 private:
  std::string text_;
  std::vector<size_t> starts_;  // offset of each line; the line ends before the next start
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
