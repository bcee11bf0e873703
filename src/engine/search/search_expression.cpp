#include "search/search_expression.h"

#include "search/wildcard.h"

namespace quelstor {

namespace {

constexpr std::string_view kOr = "//";

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

// Removes every occurrence of `what` from `text`, comparing ASCII letters without case; scanning
// resumes after each removed occurrence, so removals never overlap.
std::string RemoveAllIgnoreCase(std::string_view text, std::string_view what) {
  const std::string hay = UpperAscii(text);
  const std::string needle = UpperAscii(what);
  std::string out;
  size_t from = 0;
  for (size_t at; (at = hay.find(needle, from)) != std::string::npos; from = at + needle.size())
    out.append(text.substr(from, at - from));
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::vector<std::string> SplitSearchGroups(std::string_view text) {
  text = TrimControl(text);
  std::vector<std::string> groups;
  for (size_t at; (at = text.find(kOr)) != std::string_view::npos;) {
    groups.emplace_back(TrimControl(text.substr(0, at)));
    text = TrimControl(text.substr(at + kOr.size()));
  }
  if (!text.empty()) groups.emplace_back(text);
  return groups;
}

namespace {

// Takes the "<...>" words out of `group` (appending them to `words`); returns true when any was taken.
bool TakePathWords(std::string& group, std::vector<std::string>& words) {
  bool took = false;
  for (;;) {
    size_t a = group.find('<');
    size_t b = group.find('>');
    if (a == std::string::npos || b == std::string::npos || a >= b) break;
    const std::string word = group.substr(a + 1, b - a - 1);
    words.emplace_back(TrimControl(word));
    took = true;
    group = std::string(TrimControl(RemoveAllIgnoreCase(group, "<" + word + ">")));
  }
  return took;
}

void AppendTerms(std::string_view group, bool sensitive, std::vector<std::string>& terms) {
  if (group.empty()) group = "*";
  auto add = [&](std::string_view term) {
    term = TrimControl(term);
    std::string wrapped;
    if (!sensitive) wrapped += '*';
    wrapped += term;
    if (!sensitive) wrapped += '*';
    terms.push_back(std::move(wrapped));
  };
  for (size_t at; (at = group.find(' ')) != std::string_view::npos;) {
    add(group.substr(0, at));
    group = TrimControl(group.substr(at + 1));
  }
  add(group);
}

}  // namespace

std::string_view TrimControl(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

SearchQuery ParseSearch(std::string_view search_text, bool sensitive) {
  SearchQuery q;
  q.groups = SplitSearchGroups(search_text);
  for (auto& group : q.groups) {
    if (TakePathWords(group, q.path_words)) q.has_path_words = true;
    q.path_words.emplace_back(kGroupEnd);
  }
  for (const auto& group : q.groups) {
    AppendTerms(group, sensitive, q.terms);
    q.terms.emplace_back(kGroupEnd);
  }
  return q;
}

bool MatchPattern(std::string_view pattern, std::string_view text, bool case_sensitive) {
  return WildcardPattern(pattern, case_sensitive).Matches(text);
}

int MatchName(const std::vector<std::string>& terms, std::string_view name, bool sensitive) {
  if (name.empty()) return 0;
  int group = 1;
  bool failed = false;
  for (const auto& term : terms) {
    if (term == kGroupEnd) {
      if (!failed) return group;
      ++group;
      failed = false;
    } else if (!failed && !MatchPattern(term, name, sensitive)) {
      failed = true;
    }
  }
  return 0;
}

std::vector<std::string> PathWordsOf(const std::vector<std::string>& path_words, int group) {
  std::vector<std::string> words;
  int n = 1;
  for (const auto& w : path_words) {
    if (w == kGroupEnd) {
      if (n == group) break;
      ++n;
    } else if (n == group) {
      words.push_back(w);
    }
  }
  return words;
}

bool PathWordsHold(std::string_view folder_path, const std::vector<std::string>& words) {
  if (words.empty()) return true;
  const std::string path = UpperAscii(folder_path);
  for (const auto& w : words)
    if (w.empty() || path.find(UpperAscii(w)) == std::string::npos) return false;
  return true;
}

}  // namespace quelstor
