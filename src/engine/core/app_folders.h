// The program folder and the folders derived from it. Every path here ends with kPathDelim.
//
// Which folder is the program folder, for the window and for qel alike: the one named by --home
// (created with its parents when missing); else the executable's own folder when it already holds a
// `databases` folder (a portable copy carried on a stick with its catalogue); else
// $XDG_DATA_HOME/quelstor (~/.local/share/quelstor), so that the window, qel from a build tree and the
// installed programs all meet on one catalogue.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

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

// The program folder when no --home is given (see the top of this file). `xdg_data_home` and `home`
// are the environment's XDG_DATA_HOME and HOME, null when unset; a relative XDG_DATA_HOME is ignored,
// as the XDG rules ask. With a trailing delimiter; nothing is created.
std::string DefaultProgramFolder(std::string_view executable_folder, const char* xdg_data_home,
                                 const char* home);

// The same, from the running executable and the process environment.
std::string DefaultProgramFolder();

// An installed copy keeps its language files in <prefix>/share/quelstor/lang/, beside <prefix>/bin/:
// they become the language folder when the program folder has no lang/ folder of its own.
void UseInstalledLanguages(AppFolders& folders, std::string_view executable_folder);

// Makes sure `folder` exists as a folder, creating it and its parents when missing; the error names
// the folder and the reason.
Status MakeProgramFolder(const std::string& folder);

// Appends kPathDelim unless the path already ends with it.
std::string WithTrailingDelim(std::string path);

}  // namespace quelstor
