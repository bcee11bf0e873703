// A parsed search expression made ready for matching millions of names: terms compiled once, path
// words upper-cased once. It answers exactly as MatchName / PathWordsOf / PathWordsHold do on the
// flat lists it was built from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/search_expression.h"
#include "search/wildcard.h"

namespace quelstor {

class CompiledQuery {
 public:
  CompiledQuery() = default;
  CompiledQuery(const SearchQuery& query, bool sensitive);

  // As MatchName: the 1-based number of the first group whose terms all match, 0 for none.
  int MatchName(std::string_view name) const;

  // As PathWordsHold(folder_path, PathWordsOf(path_words, group)).
  bool PathHolds(int group, std::string_view folder_path) const;

  bool has_path_words() const { return has_path_words_; }
  bool empty() const { return groups_.empty(); }

  // Bytes that the line of every hit contains, for skipping lines without reading them: the longest
  // required literal of the terms when there is one group, else empty. Folded when !case_sensitive().
  const std::string& line_literal() const { return line_literal_; }
  bool case_sensitive() const { return sensitive_; }
  // Per group, the required literal of each of its terms (folded when !case_sensitive(); empty for a
  // term without one): a name of group g holds every literal of group g.
  const std::vector<std::vector<std::string>>& group_literals() const { return group_literals_; }
  // The path words of group `g` (0-based, < group_literals().size()), ASCII letters lowered: a hit of
  // group g lies in a folder whose path holds each of them.
  const std::vector<std::string>& folded_path_words(size_t g) const { return groups_[g].folded_path_words; }
  // True when the query is one "*literal*" term: a name that holds line_literal() is a hit of group 1.
  bool literal_decides_name() const { return literal_decides_; }

 private:
  struct Group {
    std::vector<CompiledTerm> terms;
    std::vector<std::string> folded_path_words;
  };
  std::vector<Group> groups_;
  bool has_path_words_ = false;
  bool sensitive_ = false;
  bool literal_decides_ = false;
  std::string line_literal_;
  std::vector<std::vector<std::string>> group_literals_;
};

}  // namespace quelstor
