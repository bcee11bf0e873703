/*
 * Patterns become lists of 16-bit tokens, one list per alternative, and a text matches when one
 * list covers it from end to end. CompiledTerm builds the general matcher first, then reads its
 * tokens to choose a shape and literal for each alternative. The shapes sit at the same indexes as
 * the token lists, so a lookup can hand an alternative over to the general matcher by number. Case
 * folding happens once for the pattern, while tokenizing, and again for each text during matching.
 */
#include "search/wildcard.h"

#include <cstring>

#include "core/text_util.h"
#include "search/literal_scan.h"

namespace quelstor {

namespace {

bool IsEscapable(char c) {
  return c == '*' || c == '?' || c == '\\' || c == '|';
}

// The list starts with one empty alternative, so "" gives one that matches only the empty text,
// and "a|" gives "a" and an empty one.
std::vector<std::vector<int16_t>> Tokenize(std::string_view p, bool case_sensitive) {
  std::vector<std::vector<int16_t>> alts(1);
  auto literal = [&](char c) {
    const char b = case_sensitive ? c : AsciiLower(c);
    // The step through unsigned char keeps bytes from 0x80 up at 128 to 255. Sign extension would
    // turn 0xFF into -1, which is kStar.
    alts.back().push_back(static_cast<int16_t>(static_cast<unsigned char>(b)));
  };
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\') {
      // A backslash is dropped only before an escapable character: "\*" gives a literal "*", while
      // "\n" gives a backslash and then "n". One at the very end stands for itself.
      if (i + 1 < p.size() && IsEscapable(p[i + 1])) ++i;
      literal(p[i]);
    } else if (c == '|') {
      alts.emplace_back();
    } else if (c == '*') {
      if (alts.back().empty() || alts.back().back() != WildcardPattern::kStar)
        alts.back().push_back(WildcardPattern::kStar);
    } else if (c == '?') {
      alts.back().push_back(WildcardPattern::kAnyByte);
    } else {
      literal(c);
    }
  }
  return alts;
}

bool IsLiteral(int16_t t) {
  return t >= 0;
}

// Tokens in [from, to) must all be literals, since a wildcard token would be cut down to a
// meaningless byte.
std::string LiteralOf(const std::vector<int16_t>& tokens, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) s.push_back(static_cast<char>(tokens[i]));
  return s;
}

}  // namespace

WildcardPattern::WildcardPattern(std::string_view pattern, bool case_sensitive)
    : case_sensitive_(case_sensitive), alternatives_(Tokenize(pattern, case_sensitive)) {}

bool WildcardPattern::Matches(std::string_view text) const {
  for (const auto& alt : alternatives_)
    if (MatchesAlternative(alt, text)) return true;
  return false;
}

// On a mismatch the last star takes one more byte and the tokens after it start again. With "*ab"
// and "aab", "b" fails at offset 1, mark moves from 0 to 1, and "ab" then matches to the end.
// Earlier stars need no retry, because the last one can absorb whatever they would.
bool WildcardPattern::MatchesAlternative(const std::vector<int16_t>& p, std::string_view text) const {
  const size_t m = p.size(), n = text.size();
  size_t pi = 0, ti = 0;
  size_t star = SIZE_MAX, mark = 0;  // the last "*" seen and where its match began
  while (ti < n) {
    if (pi < m && p[pi] == kStar) {
      star = pi++;
      mark = ti;
      continue;
    }
    if (pi < m) {
      const auto c = static_cast<unsigned char>(case_sensitive_ ? text[ti] : AsciiLower(text[ti]));
      if (p[pi] == kAnyByte || p[pi] == c) {
        ++pi;
        ++ti;
        continue;
      }
    }
    // Also reached when the tokens run out before the text does; without a star to stretch, that
    // is final.
    if (star == SIZE_MAX) return false;
    pi = star + 1;
    ti = ++mark;
  }
  while (pi < m && p[pi] == kStar) ++pi;
  // The text is used up here, so the match holds only if nothing but stars, which accept no bytes,
  // was left.
  return pi == m;
}

CompiledTerm::CompiledTerm(std::string_view pattern, bool case_sensitive)
    : general_(pattern, case_sensitive) {
  const auto& alts = general_.alternatives();
  if (alts.size() == 1) {
    // The longest literal run: every text that matches contains it.
    const auto& t = alts[0];
    for (size_t i = 0; i < t.size();) {
      size_t j = i;
      while (j < t.size() && IsLiteral(t[j])) ++j;
      // The strict comparison keeps the first of equally long runs: "ab*cd" requires "ab".
      if (j - i > required_.size()) required_ = LiteralOf(t, i, j);
      // An empty run means a wildcard at i, which must be stepped over or the loop would not
      // advance.
      i = (j == i) ? i + 1 : j;
    }
  }
  alts_.resize(alts.size());
  for (size_t k = 0; k < alts.size(); ++k) {
    const auto& t = alts[k];
    Alternative& alt = alts_[k];
    const size_t n = t.size();
    const bool lead = n > 0 && t[0] == WildcardPattern::kStar;
    const bool trail = n > 0 && t[n - 1] == WildcardPattern::kStar;
    // For a lone "*" the same token is both lead and trail; the n > from test keeps `to` from
    // dropping below `from`.
    const size_t from = lead ? 1 : 0, to = (trail && n > from) ? n - 1 : n;
    bool plain = true;
    for (size_t i = from; i < to && plain; ++i) plain = IsLiteral(t[i]);
    if (!plain) continue;  // a wildcard inside: general matcher
    alt.literal = LiteralOf(t, from, to);
    if (alt.literal.empty())
      alt.shape = lead ? Shape::kAny : Shape::kExact;  // "*" matches everything; "" only the empty text
    else if (lead && trail)
      alt.shape = Shape::kContains;
    else if (lead)
      alt.shape = Shape::kSuffix;
    else if (trail)
      alt.shape = Shape::kPrefix;
    else
      alt.shape = Shape::kExact;
  }
}

bool CompiledTerm::Matches(std::string_view text) const {
  for (size_t k = 0; k < alts_.size(); ++k)
    if (MatchesAlternative(k, text)) return true;
  return false;
}

// Lengths are tested before comparing because the comparisons get a bare pointer into the text,
// and a suffix offset would wrap on a shorter text. For "*.txt" and "a.txt" the four literal bytes
// are compared from offset 1.
bool CompiledTerm::MatchesAlternative(size_t k, std::string_view text) const {
  const bool fold = !general_.case_sensitive();
  const std::string& literal = alts_[k].literal;
  const size_t m = literal.size();
  switch (alts_[k].shape) {
    case Shape::kAny:
      return true;
    case Shape::kExact:
      return text.size() == m && (fold ? EqualFolded(text.data(), literal) : text == literal);
    case Shape::kContains:
      return FindLiteral(text, literal, fold) != std::string_view::npos;
    case Shape::kPrefix:
      return text.size() >= m &&
             (fold ? EqualFolded(text.data(), literal) : std::memcmp(text.data(), literal.data(), m) == 0);
    case Shape::kSuffix:
      return text.size() >= m && (fold ? EqualFolded(text.data() + text.size() - m, literal)
                                       : std::memcmp(text.data() + text.size() - m, literal.data(), m) == 0);
    case Shape::kGeneral:
      break;
  }
  return general_.MatchesAlternative(k, text);
}

size_t FindLiteral(std::string_view hay, std::string_view needle, bool fold) {
  if (!fold) return hay.find(needle);
  // The block scan tests 16 or 32 positions at once; a hay shorter than that costs it no more than a
  // byte loop. Path words are searched in every new folder path, the contained words in every name.
  const char* at = ScanLiteral(hay.data(), hay.data() + hay.size(), needle, true);
  return at ? static_cast<size_t>(at - hay.data()) : std::string_view::npos;
}

}  // namespace quelstor
