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
#include "search/page_buffer.h"

namespace quelstor {

class FolderList {
 public:
  static Result<FolderList> Load(const std::string& path);

  // The path of folder `number` (the text after the first field separator of line `number`), or
  // false when the file has no such line or the line has no separator. Item files ask for rising
  // numbers, so a cursor walks forward from the last line asked for (back to the start for a smaller
  // number): no table of line offsets, which for a large catalogue would cost more than the file.
  bool PathOf(int64_t number, std::string_view& path);

 private:
  PageBuffer text_;
  size_t size_ = 0;
  int64_t cursor_number_ = 0;     // the line the cursor stands at
  size_t cursor_ = 0;             // its offset
  std::string_view cursor_path_;  // the path of that line, once found
  bool cursor_path_valid_ = false;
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
