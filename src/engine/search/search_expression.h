// The search expression: "a b" (AND), "a // b" (OR of groups), "<word>" (the folder path must hold
// the word), "*" and "?" wildcards, "\" escapes and "|" alternatives inside one term.
//
// The parsed query is three flat lists in group order; every group of the term list and of the
// path-word list ends with exactly one kGroupEnd marker. A user term equal to the marker (possible
// with Sensitive on) therefore ends its group, and the groups are numbered by the markers read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelstor {

inline constexpr std::string_view kGroupEnd = "[/~/]";

struct SearchQuery {
  std::vector<std::string> groups;      // each group's text, trimmed, as written
  std::vector<std::string> terms;       // terms of group 1, marker, terms of group 2, marker, ...
  std::vector<std::string> path_words;  // path words of group 1, marker, ...
  bool has_path_words = false;          // some group held a "<...>"
};

// The text, trimmed, split at "//" into trimmed groups: a trailing "//" adds nothing, an empty part
// between two "//" (or before a leading one) is an empty group.
std::vector<std::string> SplitSearchGroups(std::string_view text);

// Splits the search text into groups at "//", takes the path words out of each group and splits the
// rest into terms at spaces; without `sensitive` every term is wrapped as "*term*". An empty group
// (or one that held only path words) is the single term "*" (wrapped too).
SearchQuery ParseSearch(std::string_view search_text, bool sensitive);

// Whether the whole text matches the whole pattern. Byte-wise; without `case_sensitive` only the
// ASCII letters fold. "*" any run, "?" one byte, "\" before * ? \ | makes it literal (before anything
// else it is itself a literal), "|" separates alternatives.
bool MatchPattern(std::string_view pattern, std::string_view text, bool case_sensitive);

// The 1-based number of the first group whose terms all match `name`, or 0 when none does. An empty
// name never matches.
int MatchName(const std::vector<std::string>& terms, std::string_view name, bool sensitive);

// The path words of group `group` (1-based), in the order written.
std::vector<std::string> PathWordsOf(const std::vector<std::string>& path_words, int group);

// True when every word occurs in the folder path, ignoring ASCII letter case. An empty word occurs
// nowhere (so "<>" lists nothing).
bool PathWordsHold(std::string_view folder_path, const std::vector<std::string>& words);

}  // namespace quelstor
