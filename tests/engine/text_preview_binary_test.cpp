/*
 * Runs LooksBinary over a table of file heads: a NUL within the first kBinaryProbeBytes bytes
 * makes a file binary, unless the head starts with a complete UTF-16 mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "search/text_preview.h"

namespace quelstor {
namespace {

using namespace std::string_literals;

// The s suffix keeps the NULs that would end a plain literal. The bound is tested on both sides: a
// NUL after kBinaryProbeBytes - 1 letters counts, one after kBinaryProbeBytes does not.
TEST(TextPreviewBinary, ANulByteInTheFirstBlockMakesAFileBinaryUnlessItIsUtf16) {
  const struct {
    std::string head;
    bool binary;
    const char* what;
  } kCases[] = {
      {"", false, "an empty file"},
      {"plain text\r\nsecond line\n", false, "ASCII text"},
      {"caf\xe9 \x80\xff", false, "high bytes alone"},
      {"abc\0def"s, true, "a NUL among text"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, true, "a PNG header"},
      {"\0"s, true, "a single NUL"},
      {"\xFF\xFEh\0i\0"s, false, "UTF-16LE with its mark"},
      {"\xFE\xFF\0h\0i"s, false, "UTF-16BE with its mark"},
      {"\xFFh\0i\0"s, true, "half a mark"},
      {std::string(kBinaryProbeBytes - 1, 'x') + '\0', true, "a NUL at the last byte looked at"},
      {std::string(kBinaryProbeBytes, 'x') + '\0', false, "a NUL past the first block"},
  };
  for (const auto& c : kCases) EXPECT_EQ(LooksBinary(c.head), c.binary) << c.what;
}

}  // namespace
}  // namespace quelstor
