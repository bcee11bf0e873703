// The fast paths must give exactly the general matcher's answers. Random patterns and names (fixed
// seeds) over a small alphabet that makes every special character and both letter cases frequent.
#include <gtest/gtest.h>

#include <random>

#include "core/registry.h"
#include "shell/table_words.h"
#include "core/text_util.h"
#include "search/literal_scan.h"
#include "search/search_run.h"
#include "search/wildcard.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

// An independent statement of the matching rules: alternatives at unescaped "|", then a plain
// recursive wildcard match.
std::vector<std::string> RefAlternatives(const std::string& p) {
  std::vector<std::string> alts(1);
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\' && i + 1 < p.size() && std::string("*?\\|").find(p[i + 1]) != std::string::npos) {
      alts.back() += p.substr(i, 2);
      ++i;
    } else if (p[i] == '|') {
      alts.emplace_back();
    } else {
      alts.back() += p[i];
    }
  }
  return alts;
}

char Fold(char c, bool cs) {
  return (!cs && c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool RefMatch(const std::string& p, size_t pi, const std::string& t, size_t ti, bool cs) {
  if (pi == p.size()) return ti == t.size();
  if (p[pi] == '*')
    return RefMatch(p, pi + 1, t, ti, cs) || (ti < t.size() && RefMatch(p, pi, t, ti + 1, cs));
  if (ti == t.size()) return false;
  if (p[pi] == '?') return RefMatch(p, pi + 1, t, ti + 1, cs);
  char lit = p[pi];
  size_t width = 1;
  if (p[pi] == '\\' && pi + 1 < p.size() && std::string("*?\\|").find(p[pi + 1]) != std::string::npos) {
    lit = p[pi + 1];
    width = 2;
  }
  return Fold(lit, cs) == Fold(t[ti], cs) && RefMatch(p, pi + width, t, ti + 1, cs);
}

bool Reference(const std::string& pattern, const std::string& text, bool cs) {
  for (const auto& alt : RefAlternatives(pattern))
    if (RefMatch(alt, 0, text, 0, cs)) return true;
  return false;
}

std::string Random(std::mt19937& rng, const std::string& alphabet, size_t max_len) {
  std::string s(std::uniform_int_distribution<size_t>(0, max_len)(rng), ' ');
  for (char& c : s) c = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
  return s;
}

TEST(SearchFastPaths, AgreeWithTheGeneralMatcherAndAReference) {
  std::mt19937 rng(20261215);
  const std::string pattern_chars = "aAb.**?\\|\xC3";
  const std::string name_chars = "aAbB.\\*|\xC3\xA9";
  std::map<CompiledTerm::Shape, int> shapes_seen;
  for (int i = 0; i < 20000; ++i) {
    std::string pattern = Random(rng, pattern_chars, 6);
    if (i % 3 == 0) pattern = '*' + Random(rng, "aAb.\xC3", 3) + '*';  // the wrapped-term shapes
    if (i % 3 == 1) pattern = Random(rng, "aAb.", 3) + (i % 2 ? "*" : "");
    const bool cs = i % 2 == 0;
    CompiledTerm term(pattern, cs);
    ++shapes_seen[term.shape()];
    for (int k = 0; k < 8; ++k) {
      const std::string name = Random(rng, name_chars, 7);
      const bool want = Reference(pattern, name, cs);
      ASSERT_EQ(term.MatchesGeneral(name), want) << "general: '" << pattern << "' '" << name << "' cs=" << cs;
      ASSERT_EQ(term.Matches(name), want) << "fast: '" << pattern << "' '" << name << "' cs=" << cs;
      ASSERT_EQ(MatchPattern(pattern, name, cs), want);
      // Whatever the shape, a matching name holds the required literal.
      if (want && !term.required_literal().empty()) {
        ASSERT_NE(FindLiteral(name, term.required_literal(), !cs), std::string::npos)
            << pattern << " / " << name;
      }
    }
  }
  for (auto shape :
       {CompiledTerm::Shape::kAny, CompiledTerm::Shape::kExact, CompiledTerm::Shape::kContains,
        CompiledTerm::Shape::kPrefix, CompiledTerm::Shape::kSuffix, CompiledTerm::Shape::kGeneral})
    EXPECT_GT(shapes_seen[shape], 100) << static_cast<int>(shape);
}

// The first offset where `needle` (folded already when `fold`) occurs, one position at a time.
size_t RefFind(const std::string& hay, const std::string& needle, bool fold) {
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Fold(hay[i + k], !fold) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string::npos;
}

TEST(SearchFastPaths, BlockScansAgreeWithPlainSearches) {
  std::mt19937 rng(7);
  for (int i = 0; i < 6000; ++i) {
    // Long enough for the 32-byte scans and their tails.
    const std::string block = Random(rng, "aAbB\n.\xC3\xA9", (i / 2) % 2 ? 80 : 300);
    std::string needle = Random(rng, "abAB.\xC3", 4);
    const bool fold = i % 2 == 0;
    if (fold)
      for (char& c : needle) c = Fold(c, false);
    const char* got = ScanLiteral(block.data(), block.data() + block.size(), needle, fold);
    const size_t want = RefFind(block, needle, fold);
    ASSERT_EQ(got ? static_cast<size_t>(got - block.data()) : std::string::npos, want)
        << block << " / " << needle;
    ASSERT_EQ(FindLiteral(block, needle, fold), want) << block << " / " << needle;
    const auto line_ends = static_cast<size_t>(std::count(block.begin(), block.end(), '\n'));
    ASSERT_EQ(CountLineEnds(block.data(), block.data() + block.size()), line_ends);
  }
}

// The run skips lines that lack the query's literal without reading them, and keeps the path-word
// answer of the last folder; its hits must be those of MatchName and PathWordsHold applied to every
// line. Run with and without event points, which change how skipped lines are handled.
TEST(SearchFastPaths, LineSkippingRunFindsWhatEveryLineMatchingFinds) {
  testing::TempDir home;
  std::mt19937 rng(99);
  const std::vector<std::string> folders{"/a/Ab/", "/b/", "/x/AB/b/", "/ab/"};
  std::vector<std::pair<int, std::string>> entries;
  std::string items = ";Databases - NOT EDIT - v.2020\r\n", prt;
  for (size_t f = 0; f < folders.size(); ++f) prt += std::to_string(f) + "[///]" + folders[f] + "\r\n";
  for (int i = 0; i < 1000; ++i) {
    entries.emplace_back(i * static_cast<int>(folders.size()) / 1000, Random(rng, "aAbB.x1\xC3\xA9", 9));
    items +=
        std::to_string(entries.back().first) + "[///]" + entries.back().second + "[///]a[///]1[///]2\r\n";
  }
  testing::WriteFile(home.path() / "dbaaaaaaaaaaa.dbt", items);
  testing::WriteFile(home.path() / "dbaaaaaaaaaaa.prt", prt);
  UiText texts;
  for (int i = 0; i < 200; ++i) {
    const bool cs = i % 2 == 0;
    SearchOptions o;
    // "1" also occurs in folder numbers and sizes, where finding it must not make a hit.
    o.text = Random(rng, "aAb.x1*?", 4) + (i % 5 == 0 ? " " + Random(rng, "ab.", 2) : "");
    if (i % 3 == 0) o.text += " <" + Random(rng, "aAb/", 2) + ">";
    if (i % 7 == 0) o.text += " // " + Random(rng, "ab", 1) + " <b/>";
    if (TrimSpace(o.text).empty()) continue;
    o.sensitive = cs;
    auto prepared = PrepareSearch(o);
    ASSERT_TRUE(prepared.ok());
    std::vector<TSearchDatabaseRow> rows(1);
    rows[0].Checked = true;
    rows[0].RealName = "dbaaaaaaaaaaa";
    SearchControl control;
    if (i % 2) control.pump = [] {};
    FoundFileList hits;
    RunSearch(*prepared, rows, home.folder(), TableWords(texts), control, hits);
    SearchQuery q = ParseSearch(o.text, cs);
    size_t want = 0;
    for (const auto& [folder, name] : entries) {
      int g = MatchName(q.terms, name, cs);
      want += g != 0 && (!q.has_path_words || PathWordsHold(folders[folder], PathWordsOf(q.path_words, g)));
    }
    ASSERT_EQ(hits.rows.size(), want) << "'" << o.text << "' cs=" << cs;
  }
}

}  // namespace
}  // namespace quelstor
