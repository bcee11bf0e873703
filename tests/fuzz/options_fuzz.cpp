// libFuzzer target: the per-database options file. Whatever the bytes, every line read names a
// database the folder can hold, and what is read is written back so that it reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/database_options_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quelstor;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const DatabaseOptionsTable first = DatabaseOptionsTable::Parse(input);
  for (const auto& line : first.lines())
    if (line.real_name.empty() || line.real_name.find_first_of("/\t\n\r") != std::string::npos) std::abort();
  const std::string written = first.Serialize();
  const DatabaseOptionsTable second = DatabaseOptionsTable::Parse(written);
  if (!(second == first) || second.Serialize() != written) std::abort();
  return 0;
}
