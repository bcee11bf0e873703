/*
 * Formats rows for the commands, either as escaped tab-separated fields or as padded columns.
 */
#include "text_table.h"

namespace quelstor::cli {

namespace {
size_t DisplayWidth(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;  // count lead bytes only
  return n;
}
}  // namespace

std::string TsvEscape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      // Without this, a backslash followed by "t" in a field would print the same as a tab.
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

void PrintAligned(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the widths cover the longest one.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // In a column of width 5, "ab" gets 3 + 2 blanks. The subtraction cannot wrap, since the
      // first pass took the maximum.
      if (c + 1 < row.size()) line.append(widths[c] - DisplayWidth(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

}  // namespace quelstor::cli
