// libFuzzer target: the file of databases changed since their last index. Whatever the bytes, every
// mark read names a database on one line with a moment after 1970, and what is read is written back
// so that it reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/changed_since_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quelstor;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ChangedMarks first = ParseChangedMarks(input);
  for (const auto& [name, moment] : first)
    if (name.empty() || name.find_first_of("\t\n\r") != std::string::npos || moment <= 0) std::abort();
  const std::string written = SerializeChangedMarks(first);
  const ChangedMarks second = ParseChangedMarks(written);
  if (second != first || SerializeChangedMarks(second) != written) std::abort();
  return 0;
}
