#include "core/app_folders.h"

#include <filesystem>

namespace quelstor {

std::string WithTrailingDelim(std::string path) {
  if (path.empty() || path.back() != kPathDelim) path += kPathDelim;
  return path;
}

AppFolders AppFolders::FromProgramFolder(std::string_view program_folder) {
  std::error_code ec;
  std::filesystem::path p(program_folder);
  auto abs = std::filesystem::absolute(p, ec);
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

}  // namespace quelstor
