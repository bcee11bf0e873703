// The expression parser and the matcher against a plain reference. The input is an expression, a
// NUL, then names separated by NULs; its first byte chooses Sensitive. The compiled query must give
// the flat lists' answer for every name, and every term's compiled matcher the answer of the plain
// backtracking matcher below, written from the rules and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "search/compiled_query.h"
#include "search/search_expression.h"
#include "search/wildcard.h"

namespace {

unsigned char Fold(unsigned char c, bool sensitive) {
  return (!sensitive && c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// One alternative, by plain recursion with memo: pattern tokens against the whole text.
struct Token {
  enum Kind { kByte, kAny, kStar } kind;
  unsigned char byte;
};

bool Match(const std::vector<Token>& p, size_t i, std::string_view t, size_t j, bool sensitive,
           std::vector<signed char>& memo) {
  signed char& m = memo[i * (t.size() + 1) + j];
  if (m >= 0) return m;
  bool r;
  if (i == p.size())
    r = j == t.size();
  else if (p[i].kind == Token::kStar)
    r = Match(p, i + 1, t, j, sensitive, memo) || (j < t.size() && Match(p, i, t, j + 1, sensitive, memo));
  else if (j == t.size())
    r = false;
  else if (p[i].kind == Token::kAny)
    r = Match(p, i + 1, t, j + 1, sensitive, memo);
  else
    r = Fold(p[i].byte, sensitive) == Fold(static_cast<unsigned char>(t[j]), sensitive) &&
        Match(p, i + 1, t, j + 1, sensitive, memo);
  return (m = r);
}

bool Reference(std::string_view pattern, std::string_view text, bool sensitive) {
  std::vector<std::vector<Token>> alts(1);
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size() &&
        (pattern[i + 1] == '*' || pattern[i + 1] == '?' || pattern[i + 1] == '\\' || pattern[i + 1] == '|'))
      alts.back().push_back({Token::kByte, static_cast<unsigned char>(pattern[++i])});
    else if (c == '|')
      alts.emplace_back();
    else if (c == '*')
      alts.back().push_back({Token::kStar, 0});
    else if (c == '?')
      alts.back().push_back({Token::kAny, 0});
    else
      alts.back().push_back({Token::kByte, static_cast<unsigned char>(c)});
  }
  for (const auto& a : alts) {
    std::vector<signed char> memo((a.size() + 1) * (text.size() + 1), -1);
    if (Match(a, 0, text, 0, sensitive, memo)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const bool sensitive = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t nul = rest.find('\0');
  const std::string_view expression = rest.substr(0, nul);
  std::vector<std::string_view> names;
  if (nul != std::string_view::npos) {
    rest.remove_prefix(nul + 1);
    for (size_t at; (at = rest.find('\0')) != std::string_view::npos; rest.remove_prefix(at + 1))
      names.push_back(rest.substr(0, at));
    names.push_back(rest);
  }
  const quelstor::SearchQuery q = quelstor::ParseSearch(expression, sensitive);
  const quelstor::CompiledQuery compiled(q, sensitive);
  for (std::string_view name : names) {
    if (name.size() > 256) continue;
    if (compiled.MatchName(name) != quelstor::MatchName(q.terms, name, sensitive)) std::abort();
    for (const auto& term : q.terms) {
      if (term.size() > 64) continue;
      const bool want = Reference(term, name, sensitive);
      if (quelstor::MatchPattern(term, name, sensitive) != want) std::abort();
      if (quelstor::CompiledTerm(term, sensitive).Matches(name) != want) std::abort();
    }
    const int group = compiled.MatchName(name);
    if (group > 0 && compiled.PathHolds(group, name) !=
                         quelstor::PathWordsHold(name, quelstor::PathWordsOf(q.path_words, group)))
      std::abort();
  }
  return 0;
}
