// Small printing helpers shared by the commands.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quelstor::cli {

// A field for tab-separated output: tab, CR, LF and backslash become \t, \r, \n and \\ so every
// record stays one line with a fixed number of fields.
std::string TsvEscape(std::string_view field);

// Prints rows as columns padded to the widest cell (width counted in UTF-8 characters), two blanks
// apart, with no trailing blanks.
void PrintAligned(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

}  // namespace quelstor::cli
