// Whole-block byte scans for the search's hot loop: finding a literal (optionally ignoring ASCII
// letter case) and counting line ends, 16 bytes at a time where the processor allows.
#pragma once

#include <cstddef>
#include <string_view>

namespace quelstor {

// The first occurrence of `needle` in [p, end), or nullptr. With `fold` the needle must be folded
// already (ASCII letters lower-case) and the block's ASCII letters match either case.
const char* ScanLiteral(const char* p, const char* end, std::string_view needle, bool fold);

// The number of '\n' bytes in [p, end).
size_t CountLineEnds(const char* p, const char* end);

}  // namespace quelstor
