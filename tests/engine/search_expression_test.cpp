/*
 * Table tests and one randomised test for the path from a search text to a decision about a file.
 * ParseSearch turns the text into a SearchQuery; MatchName runs a name against its terms and
 * returns the number of the first group that matches; PathWordsOf uses that number to pick the
 * group's path words, which PathWordsHold then looks for in the folder path. CompiledQuery is run
 * on the same rows as the plain functions, so a change to either must keep both in step.
 */
#include "search/search_expression.h"

#include <gtest/gtest.h>

#include <random>

#include "core/text_util.h"
#include "search/compiled_query.h"

namespace quelstor {
namespace {

using Words = std::vector<std::string>;
// Closes each group's run in the flat lists terms and path_words. An empty group still gets its
// marker, which keeps group numbers aligned between the two: "a // // b" gives three markers in
// each.
const std::string M(kGroupEnd);

// Without case sensitivity each term is wrapped in "*", so "doc" becomes "*doc*" and matches
// anywhere in a name; with it the term stays bare and must fit the whole name. An empty group
// stands for "*", which wrapping turns into "***".
struct ParseCase {
  const char* text;
  bool sensitive;
  Words groups, terms, path_words;
  // Needed beside path_words, which holds markers even when no word was given. An empty "<>"
  // counts as a word and sets it.
  bool has_path_words;
};

TEST(ParseSearch, SplitsGroupsTermsAndPathWords) {
  const ParseCase cases[] = {
      {"peter doc // mike jpg",
       false,
       {"peter doc", "mike jpg"},
       {"*peter*", "*doc*", M, "*mike*", "*jpg*", M},
       {M, M},
       false},
      {"  peter   doc ", false, {"peter   doc"}, {"*peter*", "*doc*", M}, {M}, false},
      {"a\tb", false, {"a\tb"}, {"*a\tb*", M}, {M}, false},
      {"a //", false, {"a"}, {"*a*", M}, {M}, false},
      {"a // // b", false, {"a", "", "b"}, {"*a*", M, "***", M, "*b*", M}, {M, M, M}, false},
      {"// a", true, {"", "a"}, {"*", M, "a", M}, {M, M}, false},
      {"*.jpg <Canon> <Nikon>", false, {"*.jpg"}, {"**.jpg*", M}, {"Canon", "Nikon", M}, true},
      {"<Program Files>", false, {""}, {"***", M}, {"Program Files", M}, true},
      {"*.txt <>", false, {"*.txt"}, {"**.txt*", M}, {"", M}, true},
      {"a> <b>", false, {"a> <b>"}, {"*a>*", "*<b>*", M}, {M}, false},
      {"x <sys> <SYS>", false, {"x"}, {"*x*", M}, {"sys", M}, true},
      {"x < d:\\test >", true, {"x"}, {"x", M}, {"d:\\test", M}, true},
      {"*.jpg <Canon> // *.jpg <Nikon>",
       false,
       {"*.jpg", "*.jpg"},
       {"**.jpg*", M, "**.jpg*", M},
       {"Canon", M, "Nikon", M},
       true},
      {"a|b", false, {"a|b"}, {"*a|b*", M}, {M}, false},
  };
  for (const auto& c : cases) {
    SearchQuery q = ParseSearch(c.text, c.sensitive);
    EXPECT_EQ(q.groups, c.groups) << c.text;
    EXPECT_EQ(q.terms, c.terms) << c.text;
    EXPECT_EQ(q.path_words, c.path_words) << c.text;
    EXPECT_EQ(q.has_path_words, c.has_path_words) << c.text;
  }
}

struct MatchCase {
  const char* pattern;
  const char* text;
  bool insensitive, sensitive;  // expected result in each mode
};

// A backslash escapes only "*", "?", "|" and itself; before another character, or at the end, it
// is an ordinary character. So "a\?" refuses "ab", while "\x" matches the two characters "\x".
TEST(MatchPattern, WildcardsEscapesAlternativesAndCase) {
  const MatchCase cases[] = {
      {"*.*", "photo.jpg", true, true},
      {"*.*", "README", false, false},
      {"*.jpg", "photo.jpg.bak", false, false},
      {"**.jpg*", "photo.jpg.bak", true, true},
      {"**.jpg*", "x.jpgx", true, true},
      {"*.jpg", "PHOTO.JPG", true, false},
      {"*report*", "Report.TXT", true, false},
      {"*\xC3\x89T\xC3\x89*", "\xC3\xA9t\xC3\xA9.txt", false, false},  // only ASCII letters fold
      {"caf?", "caf\xC3\xA9", false, false},                           // é is two bytes
      {"caf??", "caf\xC3\xA9", true, true},
      {"**?is???t**", "This is a test", true, true},
      {"a*.*", "apple.txt", true, true},
      {"a*.*", "Apple.txt", true, false},
      {"*a|b*", "xa", true, true},  // names that end in "a" ...
      {"*a|b*", "bx", true, true},  // ... or begin with "b"
      {"*a|b*", "xbx", false, false},
      {"\\*", "*", true, true},
      {"\\*", "x", false, false},
      {"\\x", "\\x", true, true},
      {"a\\|b", "a|b", true, true},
      {"a\\?", "ab", false, false},
      {"a\\\\", "a\\", true, true},
      {"abc\\", "abc\\", true, true},
      {"a*b*c", "aXbYc", true, true},
      {"a*b*c", "aXbYcZ", false, false},
      {"*ab", "aab", true, true},
      {"a*", "a", true, true},
      {"*", "", true, true},
      {"", "", true, true},
      {"", "x", false, false},
      {"?", "", false, false},
      {"|x", "", true, true},  // an empty alternative matches the empty text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchPattern(c.pattern, c.text, false), c.insensitive) << c.pattern << " / " << c.text;
    EXPECT_EQ(MatchPattern(c.pattern, c.text, true), c.sensitive)
        << c.pattern << " / " << c.text << " (sensitive)";
  }
}

struct NameCase {
  const char* query;
  bool sensitive;
  const char* name;
  // Counted from 1; 0 means that no group matched.
  int group;
};

// All terms of one group must match. "peter.jpg" meets "*peter*" of group 1 and "*jpg*" of group
// 2, but neither group whole, so the answer is 0.
TEST(MatchName, FirstMatchingGroupDecides) {
  const NameCase cases[] = {
      {"peter doc // mike jpg", false, "Peter.DOC", 1},
      {"peter doc // mike jpg", false, "mike.jpg", 2},
      {"peter doc // mike jpg", false, "peter.jpg", 0},
      {"a // // b", false, "b", 2},
      {"doc", true, "doc", 1},
      {"doc", true, "doc.txt", 0},
      {"doc", false, "", 0},        // an empty name never matches
      {"a [/~/] b", true, "b", 2},  // a term equal to the group marker ends its group
  };
  for (const auto& c : cases) {
    SearchQuery q = ParseSearch(c.query, c.sensitive);
    EXPECT_EQ(MatchName(q.terms, c.name, c.sensitive), c.group) << c.query << " / " << c.name;
    EXPECT_EQ(CompiledQuery(q, c.sensitive).MatchName(c.name), c.group)
        << c.query << " / " << c.name << " (compiled)";
  }
}

TEST(PathWords, EveryWordOfTheMatchedGroupMustOccurIgnoringAsciiCase) {
  SearchQuery q = ParseSearch("*.jpg <Canon> // *.jpg <Nikon>", false);
  EXPECT_EQ(PathWordsOf(q.path_words, 2), Words{"Nikon"});
  const int g = MatchName(q.terms, "a.jpg", false);
  ASSERT_EQ(g, 1);
  // The name matched group 1 first, so a Nikon folder does not rescue it through group 2.
  EXPECT_FALSE(PathWordsHold("/photos/NIKON/", PathWordsOf(q.path_words, g)));
  EXPECT_TRUE(PathWordsHold("/photos/canon/", PathWordsOf(q.path_words, g)));

  // Words are looked for one by one as plain substrings of the path, slashes included, which is
  // why "x/" is found.
  const struct {
    const char* path;
    Words words;
    bool holds;
  } cases[] = {
      {"/C/Program Files/x/", {"program files"}, true},
      {"/C/Program Files/x/", {"program", "x/"}, true},
      {"/C/Program Files/x/", {"program", "y"}, false},
      {"/C/x/", {""}, false},  // an empty word occurs nowhere
      {"/C/\xC3\xA9t\xC3\xA9/", {"\xC3\x89T\xC3\x89"}, false},
      {"/C/x/", {}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathWordsHold(c.path, c.words), c.holds) << c.path;
    // Built by hand to feed the words in directly: a single group whose term takes any name, with
    // the closing marker that the parser would add.
    SearchQuery one;
    one.terms = {"*", M};
    one.path_words = c.words;
    one.path_words.push_back(M);
    one.has_path_words = true;
    // Compiled as case sensitive on purpose: that mode governs names only, so "program files" must
    // still be found in "/C/Program Files/x/".
    EXPECT_EQ(CompiledQuery(one, true).PathHolds(1, c.path), c.holds) << c.path << " (compiled)";
  }
}

// The path-word rule done literally, a whole-group scan per word, as the reference for the parser's
// one-cursor version.
std::pair<std::string, std::vector<std::string>> LiteralPathWords(std::string group) {
  // Keeps the length unchanged, so offsets found in the folded copy are valid in the original
  // group.
  auto upper = [](std::string t) {
    for (char& c : t)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return t;
  };
  std::vector<std::string> words;
  for (;;) {
    size_t a = group.find('<'), b = group.find('>');
    // Only the first "<" and the first ">" count. In "a> <b>" the ">" comes first, so nothing is
    // taken; in "<<a>" the word is "<a".
    if (a == std::string::npos || b == std::string::npos || a >= b) break;
    const std::string word = group.substr(a + 1, b - a - 1);
    words.emplace_back(TrimSpace(word));
    // The needle uses the untrimmed word, though the stored one is trimmed. "<a> < a>" therefore
    // takes two rounds and yields "a" twice, whereas "<a> <A>" goes in one round and yields it
    // once.
    const std::string hay = upper(group), needle = upper("<" + word + ">");
    std::string out;
    size_t from = 0;
    for (size_t at; (at = hay.find(needle, from)) != std::string::npos; from = at + needle.size())
      out += group.substr(from, at - from);
    out += group.substr(from);
    group = std::string(TrimSpace(out));
  }
  return {group, words};
}

TEST(SearchExpression, PathWordsTakenInOnePassAgreeWithTheRuleDoneLiterally) {
  std::mt19937 rng(31);
  const char alphabet[] = "<<>>aAbB x";
  for (int i = 0; i < 20000; ++i) {
    std::string group;
    const size_t n = rng() % 24;
    for (size_t k = 0; k < n; ++k) group += alphabet[rng() % (sizeof(alphabet) - 1)];
    // LiteralPathWords trims only after removing a word, so a group without one must arrive
    // trimmed to equal the parser's result.
    group = std::string(TrimSpace(group));
    if (group.empty() || group.find("//") != std::string::npos) continue;
    auto [want_group, want_words] = LiteralPathWords(group);
    SearchQuery q = ParseSearch(group, true);
    std::vector<std::string> got_words;
    for (const auto& w : q.path_words)
      if (w != kGroupEnd) got_words.push_back(w);
    ASSERT_EQ(got_words, want_words) << "'" << group << "'";
    ASSERT_EQ(q.has_path_words, !want_words.empty()) << "'" << group << "'";
    ASSERT_EQ(q.groups, std::vector<std::string>{want_group}) << "'" << group << "'";
  }
}

}  // namespace
}  // namespace quelstor
