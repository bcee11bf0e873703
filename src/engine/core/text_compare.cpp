/*
 * Orders two byte strings by their upper-folded bytes, compared as unsigned so that UTF-8 bytes
 * sort after ASCII ones; length decides only between a prefix and its extension.
 */
#include "core/text_compare.h"

#include "core/text_util.h"

namespace quelstor {

int CompareTextA(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace quelstor
