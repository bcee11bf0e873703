/*
 * Compiles a parsed query into groups of terms, then matches names and folder paths against them.
 * The constructor also derives the literals a caller can use to rule out lines cheaply. MatchName
 * returns a group number counted from 1, and PathHolds takes that same number to test the group's
 * path words.
 */
#include "search/compiled_query.h"

#include "core/text_util.h"

namespace quelstor {

CompiledQuery::CompiledQuery(const SearchQuery& query, bool sensitive)
    : has_path_words_(query.has_path_words), sensitive_(sensitive) {
  Group current;
  for (const auto& term : query.terms) {
    // The marker closes a group: the terms a, b, end, c, end give the groups {a, b} and {c}. Terms
    // after the last marker would be dropped.
    if (term == kGroupEnd) {
      groups_.push_back(std::move(current));
      current = Group();
    } else {
      current.terms.emplace_back(term, sensitive);
    }
  }
  // Lowered once here, so that FindLiteral folds only the path it searches.
  for (size_t g = 0; g < groups_.size(); ++g)
    for (const auto& w : PathWordsOf(query.path_words, static_cast<int>(g) + 1))
      groups_[g].folded_path_words.push_back(AsciiLower(w));
  for (const auto& g : groups_) {
    group_literals_.emplace_back();
    for (const auto& t : g.terms) group_literals_.back().push_back(t.required_literal());
  }
  // With several groups a hit need satisfy just one, so no single literal could be demanded of
  // every line. For the literals "jan" and "report" the longer "report" is kept; on a tie the
  // first stays.
  if (groups_.size() == 1)
    for (const auto& t : groups_[0].terms)
      if (t.required_literal().size() > line_literal_.size()) line_literal_ = t.required_literal();
  literal_decides_ = groups_.size() == 1 && groups_[0].terms.size() == 1 &&
                     groups_[0].terms[0].shape() == CompiledTerm::Shape::kContains;
}

int CompiledQuery::MatchName(std::string_view name) const {
  if (name.empty()) return 0;
  for (size_t g = 0; g < groups_.size(); ++g) {
    // A group without terms stays true and so matches any name that is not empty.
    bool all = true;
    for (const auto& t : groups_[g].terms) {
      if (!t.Matches(name)) {
        all = false;
        break;
      }
    }
    if (all) return static_cast<int>(g) + 1;
  }
  return 0;
}

bool CompiledQuery::PathHolds(int group, std::string_view folder_path) const {
  if (group < 1 || static_cast<size_t>(group) > groups_.size()) return false;
  // One empty word makes the test fail, while a group with no path words holds for any folder.
  for (const auto& w : groups_[group - 1].folded_path_words)
    if (w.empty() || FindLiteral(folder_path, w, true) == std::string_view::npos) return false;
  return true;
}

}  // namespace quelstor
