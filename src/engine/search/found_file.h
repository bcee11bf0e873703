// TFoundFile: one hit of a search, one row of the results grid (and of the browser's file list).
// Column c (1..10) of the grid shows field c below; the hidden columns carry the raw values the shown
// texts were made from, and sorting compares those.
#pragma once

#include <cstdint>
#include <string>

#include "format/index_format.h"

namespace quelstor {

struct TFoundFile {
  std::string Name;             // 1 "Name": entry name from the item record
  std::string Folder;           // 2 "Folder": folder path with trailing delimiter
  std::string Extension;        // 3 "Extension": " Folder" for folders, else from the last "." on
  std::string SizeText;         // 4 "Size"
  std::string ModifiedText;     // 5 "Modified"
  std::string Database;         // 6 "Database": NameDatabase of the searched row
  std::string SizeBytes;        // 7 "Size (Hide)": the Size field as stored
  std::string ExtensionKey;     // 8 "Extension (Hide)": Extension, or ".~~~" when it is empty
  std::string TypeFile;         // 9 "TypeFile (Hide)": "a", "A", "f" or "F"
  std::string ModifiedSeconds;  // 10 "Modified(hide)": the Modified field as stored
  int32_t ImageIndex = -1;      // icon index, set by the window when the row is painted

  static constexpr int kFieldCount = 10;

  // A folder's row (TypeFile "f" or "F"), not a file's.
  bool IsFolder() const { return TypeFile.size() == 1 && IsFolderType(TypeFile[0]); }

  // Field c (1..10) in the order above.
  std::string& Field(int c);
  const std::string& Field(int c) const;
};

}  // namespace quelstor
