/*
 * Language files are found by searching an ordered list of folders, and their lines are cut by
 * character position into keys and texts for the UI table. LanguageFolders fixes the order that
 * FindLanguageFile follows, while ListLanguageFiles merges the names from all the folders into one
 * list.
 */
#include "shell/language_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/app_folders.h"
#include "core/text_compare.h"
#include "shell/text_lines.h"

namespace quelstor {

// The returned views point into `raw`, so its buffer must outlive them. For vCap0010="Search", 17
// characters long, the text is cut from offset 10 up to offset 16.
std::optional<LanguageLine> SplitLanguageLine(std::string_view raw) {
  // Trimming comes first because every position counts from the first remaining character, and the
  // last one is taken as the closing delimiter.
  const std::string_view line = TrimSpaceAndControl(raw);
  const size_t key_end = Utf8Offset(line, 8);
  if (Utf8Length(line.substr(0, key_end)) < 8) return std::nullopt;
  LanguageLine out{line.substr(0, key_end), {}};
  const size_t length = Utf8Length(line);
  // At 11 characters both offsets would be 10 and the text empty, so 12 is the shortest length
  // that holds any.
  if (length > 11) {
    const size_t text_begin = Utf8Offset(line, 10);
    const size_t text_end = Utf8Offset(line, length - 1);
    out.text = TrimSpaceAndControl(line.substr(text_begin, text_end - text_begin));
  }
  return out;
}

int ApplyLanguageText(std::string_view content, UiText& texts) {
  int set = 0;
  for (std::string_view raw : SplitTextLines(content)) {
    const auto line = SplitLanguageLine(raw);
    if (line && texts.Set(line->key, std::string(line->text))) ++set;
  }
  return set;
}

std::vector<std::string> LanguageFolders(const std::string& program_language_folder,
                                         const std::string& executable_folder) {
  // Resolved paths are compared, so that the program's folder met again another way (the program
  // folder is the executable's folder) is searched once.
  auto resolved = [](const std::string& folder) {
    char buffer[PATH_MAX];
    // realpath fails for a folder that does not exist; its unresolved path is then compared
    // instead, and the folder stays in the list.
    return realpath(folder.c_str(), buffer) ? WithTrailingDelim(buffer) : WithTrailingDelim(folder);
  };
  std::vector<std::string> folders = {WithTrailingDelim(program_language_folder)};
  std::vector<std::string> seen = {resolved(program_language_folder)};
  if (executable_folder.empty()) return folders;
  const std::string exe = WithTrailingDelim(executable_folder);
  for (const std::string& f : {exe + "lang/", exe + "../share/quelstor/lang/"}) {
    const std::string r = resolved(f);
    if (std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
    seen.push_back(r);
    folders.push_back(r);
  }
  return folders;
}

// A NUL byte is refused because c_str() would end the path there and stat would test a different
// name.
bool IsLanguageFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<std::string> FindLanguageFile(const std::vector<std::string>& folders, std::string_view name) {
  if (!IsLanguageFileName(name)) return std::nullopt;
  for (const std::string& folder : folders) {
    std::string path = WithTrailingDelim(folder);
    path.append(name);
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts. A directory of that name,
    // or a failed call, moves the search on to the next folder.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return std::nullopt;
}

std::vector<std::string> ListLanguageFiles(const std::vector<std::string>& folders) {
  std::vector<std::string> names;
  for (const std::string& folder : folders) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    while (const dirent* e = readdir(dir)) {
      const std::string_view name = e->d_name;
      // Without this test size() - 4 would wrap for short names such as ".".
      if (name.size() < 4) continue;
      std::string suffix(name.substr(name.size() - 4));
      for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (suffix == ".txt") names.emplace_back(name);
    }
    closedir(dir);
  }
  // Letter case aside, as a sorted list box orders them; equal names keep one.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareTextA(a, b);
    // The byte order breaks ties, so identical names end up side by side, as std::unique needs.
    // "A.txt" and "a.txt" are different names and both stay.
    return c != 0 ? c < 0 : a < b;
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quelstor
