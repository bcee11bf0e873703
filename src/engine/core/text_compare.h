#pragma once

#include <string_view>

namespace quelstor {

// "Text compare A", the order of every text column: bytes compared with only the ASCII letters a-z
// folded to A-Z (so 'Z' < 'e' < 'é'), the first differing byte decides, a prefix comes first.
// Returns <0, 0 or >0.
int CompareTextA(std::string_view a, std::string_view b);

}  // namespace quelstor
