// The wildcard matcher behind every search term, prepared once per pattern.
//
// WildcardPattern is the general matcher: alternatives tried left to right, each matched greedily
// with backtracking to the last "*". CompiledTerm recognises the common shapes ("*lit*", "lit",
// "lit*", "*lit", "*") and answers them with a plain byte search; for every other pattern it uses the
// general matcher. Both give the same answer for every pattern and text (the tests compare them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelstor {

class WildcardPattern {
 public:
  static constexpr int16_t kStar = -1;
  static constexpr int16_t kAnyByte = -2;

  WildcardPattern(std::string_view pattern, bool case_sensitive);

  bool Matches(std::string_view text) const;
  // Whether alternative `i` alone matches the whole text.
  bool MatchesAlternative(size_t i, std::string_view text) const {
    return MatchesAlternative(alternatives_[i], text);
  }

  bool case_sensitive() const { return case_sensitive_; }
  // Each alternative as tokens: kStar, kAnyByte or a byte value (already folded when case-insensitive);
  // runs of "*" are one kStar.
  const std::vector<std::vector<int16_t>>& alternatives() const { return alternatives_; }

 private:
  bool MatchesAlternative(const std::vector<int16_t>& tokens, std::string_view text) const;

  bool case_sensitive_;
  std::vector<std::vector<int16_t>> alternatives_;
};

// Each alternative of a term gets its own shape, so a term of n alternatives costs at most n fast
// matches (or n general ones where an alternative has a wildcard inside).
class CompiledTerm {
 public:
  enum class Shape { kAny, kExact, kContains, kPrefix, kSuffix, kGeneral };

  CompiledTerm(std::string_view pattern, bool case_sensitive);

  bool Matches(std::string_view text) const;
  // The general matcher's answer, whatever the shape.
  bool MatchesGeneral(std::string_view text) const { return general_.Matches(text); }

  // The shape of a one-alternative term; kGeneral for a term of several alternatives.
  Shape shape() const { return alts_.size() == 1 ? alts_[0].shape : Shape::kGeneral; }
  // The longest run of literal bytes that every matching text contains (folded when
  // case-insensitive); empty when the pattern has alternatives or no literal.
  const std::string& required_literal() const { return required_; }

 private:
  struct Alternative {
    Shape shape = Shape::kGeneral;
    std::string literal;  // the literal of the fast shapes, folded when case-insensitive
  };
  bool MatchesAlternative(size_t i, std::string_view text) const;

  WildcardPattern general_;
  std::vector<Alternative> alts_;
  std::string required_;
};

// Byte search of `needle` in `hay`; with `fold`, ASCII letters of the hay are lowered before comparing
// (the needle is lowered already, AsciiLower). Returns the offset or npos.
size_t FindLiteral(std::string_view hay, std::string_view needle, bool fold);

}  // namespace quelstor
