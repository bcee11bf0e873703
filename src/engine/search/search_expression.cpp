#include "search/search_expression.h"

#include <cstdint>
#include <unordered_map>

#include "core/text_util.h"
#include "search/wildcard.h"

namespace quelstor {

namespace {

constexpr std::string_view kOr = "//";

// Removes every occurrence of `what` from `text`, comparing ASCII letters without case; scanning
// resumes after each removed occurrence, so removals never overlap.
std::string RemoveAllIgnoreCase(std::string_view text, std::string_view what) {
  const std::string hay = AsciiUpper(text);
  const std::string needle = AsciiUpper(what);
  std::string out;
  size_t from = 0;
  for (size_t at; (at = hay.find(needle, from)) != std::string::npos; from = at + needle.size())
    out.append(text.substr(from, at - from));
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::vector<std::string> SplitSearchGroups(std::string_view text) {
  text = TrimSpace(text);
  std::vector<std::string> groups;
  for (size_t at; (at = text.find(kOr)) != std::string_view::npos;) {
    groups.emplace_back(TrimSpace(text.substr(0, at)));
    text = TrimSpace(text.substr(at + kOr.size()));
  }
  if (!text.empty()) groups.emplace_back(text);
  return groups;
}

namespace {

// Takes the "<...>" words out of `group` (appending them to `words`); returns true when any was taken.
//
// The rule: while the first "<" comes before the first ">", the text between them is a path word,
// and every occurrence of "<" word ">" (letter case aside) is removed from the group. Done literally
// that is a scan of the whole group per word. Here one cursor walks the group: the text before the
// first "<" holds no bracket and never changes again, so only the rest is looked at, and a word's
// other occurrences are looked for only when one exists. An occurrence of "<w>" (w holds no ">")
// is exactly the span from some "<" to the first ">" after it, so a multiset of the hashes of those
// spans answers "is there another?" at once. Only a word that does occur again costs a pass over
// the rest (which removes text and is rare); everything else is linear in the group's length.
class PathWordTaker {
 public:
  explicit PathWordTaker(std::string text) : text_(std::move(text)) { Index(); }

  bool Take(std::vector<std::string>& words, std::string& group) {
    bool took = false;
    std::string done;  // the text before the cursor: no brackets left in it
    for (;;) {
      const size_t a = text_.find('<', pos_), b = text_.find('>', pos_);
      if (a == std::string::npos || b == std::string::npos || a >= b) break;
      words.emplace_back(TrimSpace(std::string_view(text_).substr(a + 1, b - a - 1)));
      took = true;
      done.append(text_, pos_, a - pos_);
      const Key key = SpanKey(a, b);
      Advance(b + 1);
      if (Count(key) > 0) {  // another occurrence after the cursor: remove them all, start afresh
        const std::string occurrence = "<" + text_.substr(a + 1, b - a - 1) + ">";
        text_ = RemoveAllIgnoreCase(std::string_view(text_).substr(pos_), occurrence);
        pos_ = 0;
        Index();
      }
    }
    done.append(text_, pos_, std::string::npos);
    group = std::string(TrimSpace(done));
    return took;
  }

 private:
  struct Key {
    uint64_t hash;
    size_t length;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return static_cast<size_t>(k.hash ^ (k.length * 0x9E3779B97F4A7C15ull));
    }
  };
  static constexpr uint64_t kBase = 1099511628211ull;

  // Hashes of every prefix of the folded text, and the span of every "<" from the cursor on.
  void Index() {
    const size_t n = text_.size();
    prefix_.assign(n + 1, 0);
    power_.assign(n + 1, 1);
    for (size_t i = 0; i < n; ++i) {
      prefix_[i + 1] = prefix_[i] * kBase + static_cast<unsigned char>(AsciiUpper(text_[i])) + 1;
      power_[i + 1] = power_[i] * kBase;
    }
    spans_.clear();
    next_gt_.assign(n + 1, std::string::npos);
    for (size_t i = n; i-- > 0;) next_gt_[i] = text_[i] == '>' ? i : next_gt_[i + 1];
    for (size_t i = pos_; i < n; ++i)
      if (text_[i] == '<' && next_gt_[i] != std::string::npos) ++spans_[SpanKey(i, next_gt_[i])];
  }

  Key SpanKey(size_t from, size_t to) const {  // the bytes from..to, both included
    return {prefix_[to + 1] - prefix_[from] * power_[to + 1 - from], to + 1 - from};
  }

  // Moves the cursor; the spans that began before it no longer count.
  void Advance(size_t to) {
    for (size_t i = pos_; i < to && i < text_.size(); ++i)
      if (text_[i] == '<' && next_gt_[i] != std::string::npos) --spans_[SpanKey(i, next_gt_[i])];
    pos_ = to;
  }

  size_t Count(const Key& k) const {
    auto it = spans_.find(k);
    return it == spans_.end() ? 0 : it->second;
  }

  std::string text_;
  size_t pos_ = 0;
  std::vector<uint64_t> prefix_, power_;
  std::vector<size_t> next_gt_;
  std::unordered_map<Key, size_t, KeyHash> spans_;
};

bool TakePathWords(std::string& group, std::vector<std::string>& words) {
  if (group.find('<') == std::string::npos) return false;
  PathWordTaker taker(std::move(group));
  return taker.Take(words, group);
}

void AppendTerms(std::string_view group, bool sensitive, std::vector<std::string>& terms) {
  if (group.empty()) group = "*";
  auto add = [&](std::string_view term) {
    term = TrimSpace(term);
    std::string wrapped;
    if (!sensitive) wrapped += '*';
    wrapped += term;
    if (!sensitive) wrapped += '*';
    terms.push_back(std::move(wrapped));
  };
  for (size_t at; (at = group.find(' ')) != std::string_view::npos;) {
    add(group.substr(0, at));
    group = TrimSpace(group.substr(at + 1));
  }
  add(group);
}

}  // namespace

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
  const std::string path = AsciiUpper(folder_path);
  for (const auto& w : words)
    if (w.empty() || path.find(AsciiUpper(w)) == std::string::npos) return false;
  return true;
}

}  // namespace quelstor
