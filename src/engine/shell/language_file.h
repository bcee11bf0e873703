// Language files: "*.txt" files of the language folder, each line one keyed text of the UI text
// table. After spaces and control characters are trimmed from a line, characters 1-8 are the key,
// 9 and 10 two separators, the last one a closing delimiter, and what lies between (trimmed again)
// the text; none of the separators is inspected. So these three lines set the same text:
//
//   vCap0010="Search"
//   vCap0010=[Search]
//   vCap0010: Search.
//
// A line of 11 characters or fewer sets the empty text; a line whose first 8 characters are not a key
// of the table (a comment, an empty line) is skipped. Texts not in the file keep their current value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ui_text.h"

namespace quelstor {

struct LanguageLine {
  std::string_view key;   // the first 8 characters
  std::string_view text;  // empty for a line of 11 characters or fewer
};

// Splits one line; nullopt when it is shorter than a key.
std::optional<LanguageLine> SplitLanguageLine(std::string_view line);

// Sets the text of every line whose key the table knows, in file order (the last occurrence wins).
// Returns how many lines set a text.
int ApplyLanguageText(std::string_view content, UiText& texts);

// The folders searched for language files, the program's own first: its "lang" folder holds the
// user's files; the others hold the files shipped with the program (beside the executable, or in
// the installed data folder). A name found in an earlier folder hides the same name in a later one.
std::vector<std::string> LanguageFolders(const std::string& program_language_folder,
                                         const std::string& executable_folder);

// A language name is a plain file name: no folder part, so a name read from qel.ini cannot reach a
// file outside the language folders.
bool IsLanguageFileName(std::string_view name);

// The path of the first regular file named `name` in `folders`, or nullopt.
std::optional<std::string> FindLanguageFile(const std::vector<std::string>& folders, std::string_view name);

// The names (without folder) of the entries ending in ".txt" (any letter case) in `folders`, sorted
// and without repeats.
std::vector<std::string> ListLanguageFiles(const std::vector<std::string>& folders);

}  // namespace quelstor
