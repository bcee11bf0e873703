// The program folder and the folders derived from it. Every path here ends with kPathDelim.
#pragma once

#include <string>
#include <string_view>

namespace quelstor {

inline constexpr char kPathDelim = '/';
// Separates the fields of index records and the folders inside Include and Exclude values.
inline constexpr std::string_view kFieldSep = "[///]";

struct AppFolders {
  std::string program;    // holds qel.ini
  std::string language;   // program + "lang/"
  std::string databases;  // program + "databases/": Databases.ini and the index files
  std::string temporary;  // program + "tmp/": work files of export and import

  // Derives the three sub-folders. `program_folder` is made absolute and given a trailing delimiter.
  // Nothing is created on disk.
  static AppFolders FromProgramFolder(std::string_view program_folder);
};

// The folder that holds the running executable, with a trailing delimiter.
std::string ExecutableFolder();

// Appends kPathDelim unless the path already ends with it.
std::string WithTrailingDelim(std::string path);

}  // namespace quelstor
