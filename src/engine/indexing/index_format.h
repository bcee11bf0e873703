// The two index files of a database, named after its RealName in the databases folder:
//
//   RealName.dbt (items)   ";Databases - NOT EDIT - v.2020", then one line per file or folder:
//                          FolderNumber[///]Name[///]Type[///]Size[///]Modified
//   RealName.prt (folders) no header; line k is  k[///]/full/path/of/folder/
//
// UTF-8, CR LF after every line. Type is one letter: "a" file, "A" file that is a link, "f" folder
// (its contents are under its own folder record), "F" folder that is a link or a mount point (listed,
// never entered). Size is bytes (0 for folders); Modified is local wall-clock Unix seconds.
// Folder numbers rise by one per folder line, and never decrease from one item line to the next, so
// readers map FolderNumber to a folder by line index alone.
#pragma once

#include <string>
#include <string_view>

namespace quelstor {

inline constexpr std::string_view kItemFileHeader = ";Databases - NOT EDIT - v.2020";
inline constexpr std::string_view kItemFileExt = ".dbt";
inline constexpr std::string_view kFolderFileExt = ".prt";
inline constexpr std::string_view kReservedFileExt = ".dbp";  // written by nothing; removed with the rest

inline std::string ItemFilePath(const std::string& databases_folder, std::string_view real_name) {
  return databases_folder + std::string(real_name) + std::string(kItemFileExt);
}
inline std::string FolderFilePath(const std::string& databases_folder, std::string_view real_name) {
  return databases_folder + std::string(real_name) + std::string(kFolderFileExt);
}

// The fields of one item line, as views into it. Parsing follows the readers' rule: the folder number
// before the first separator, the name up to the second, one type letter followed directly by the
// third separator, the size up to the fourth, the rest is the time.
struct ItemRecord {
  std::string_view folder_number;
  std::string_view name;
  char type = 0;
  std::string_view size;
  std::string_view modified;
};

// Splits an item line (without its line end). Returns false for a line that does not have that shape.
bool ParseItemLine(std::string_view line, ItemRecord& out);

}  // namespace quelstor
