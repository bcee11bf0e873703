/*
 * Settles which folders the program works in, mostly by string work plus a few looks at the disk.
 * A starting folder, given or chosen by DefaultProgramFolder, goes through FromProgramFolder,
 * which derives the others by appending to it. UseInstalledLanguages then may replace the language
 * folder, so it needs an AppFolders already filled in. Only MakeProgramFolder writes to the disk.
 */
#include "core/app_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quelstor {

std::string WithTrailingDelim(std::string path) {
  // An empty path becomes "/", the root, not a relative path.
  if (path.empty() || path.back() != kPathDelim) path += kPathDelim;
  return path;
}

AppFolders AppFolders::FromProgramFolder(std::string_view program_folder) {
  std::error_code ec;
  std::filesystem::path p(program_folder);
  auto abs = std::filesystem::absolute(p, ec);
  // Resolves "." and ".." by text alone, without following links; if absolute() fails, the path
  // stays as given.
  if (!ec) p = abs.lexically_normal();
  std::string s = p.string();
  // lexically_normal keeps a trailing separator as an empty last element; strip doubles.
  while (s.size() > 1 && s.back() == kPathDelim && s[s.size() - 2] == kPathDelim) s.pop_back();
  AppFolders f;
  f.program = WithTrailingDelim(s);
  f.language = f.program + "lang" + kPathDelim;
  f.databases = f.program + "databases" + kPathDelim;
  f.temporary = f.program + "tmp" + kPathDelim;
  return f;
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return WithTrailingDelim(std::filesystem::current_path(ec).string());
  return WithTrailingDelim(exe.parent_path().string());
}

std::string DefaultProgramFolder(std::string_view executable_folder, const char* xdg_data_home,
                                 const char* home) {
  const std::string portable = WithTrailingDelim(std::string(executable_folder));
  struct stat st {};
  if (::stat((portable + "databases").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return portable;
  // The first-character test turns down an empty value as well as a relative one.
  if (xdg_data_home && xdg_data_home[0] == kPathDelim)
    return WithTrailingDelim(std::string(xdg_data_home)) + "quelstor" + kPathDelim;
  // Without HOME there is no per-user place: the executable's folder is the last resort.
  if (!home || home[0] != kPathDelim) return portable;
  return WithTrailingDelim(std::string(home)) + ".local/share/quelstor" + kPathDelim;
}

std::string DefaultProgramFolder() {
  return DefaultProgramFolder(ExecutableFolder(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

void UseInstalledLanguages(AppFolders& folders, std::string_view executable_folder) {
  struct stat st {};
  if (::stat(folders.language.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  const std::string installed = WithTrailingDelim(std::string(executable_folder)) + "../share/quelstor/lang";
  if (::stat(installed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // Borrowed only to tidy the path: "/usr/bin/../share/quelstor/lang" becomes
  // "/usr/share/quelstor/lang/", and the derived sub-folders are dropped.
  folders.language = AppFolders::FromProgramFolder(installed).program;
}

Status MakeProgramFolder(const std::string& folder) {
  std::error_code ec;
  // An existing folder sets no error, so the call can be repeated; its false return is not a
  // failure.
  std::filesystem::create_directories(folder, ec);
  if (ec) return Error{"the program folder " + folder + " cannot be created: " + ec.message()};
  if (!std::filesystem::is_directory(folder, ec))
    return Error{"the program folder " + folder + " is not a folder"};
  return std::nullopt;
}

}  // namespace quelstor
