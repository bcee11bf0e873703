/*
 * Pins down the byte-level text helpers: trimming, splitting into lines or fields, and changing
 * the case of ASCII letters while other bytes stay as they are.
 */
#include "core/text_util.h"

#include <gtest/gtest.h>

namespace quelstor {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(TextUtil, TrimsKeepTheirOwnSetOfBytes) {
  EXPECT_EQ(TrimBlanks(" \tA b\t "), "A b");
  EXPECT_EQ(TrimBlanks("\r\nA\n"), "\r\nA\n");  // line ends are not blanks
  EXPECT_EQ(TrimSpace("\r\n\x01 A b \x1f\n"), "A b");
  EXPECT_EQ(TrimSpace("  \t "), "");
  EXPECT_EQ(TrimSpace("\xc3\xa9"), "\xc3\xa9");  // bytes above 0x7f are text
}

// CR LF is one line end, so "a\r\n\r\nb" has one empty line between its two others. A line end
// that closes the text starts no further line.
TEST(TextUtil, SplitLinesTakesEveryLineEnd) {
  struct Case {
    std::string_view text;
    Pieces lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\r", {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

// A closing separator adds no empty piece, but two in a row enclose one.
TEST(TextUtil, SplitOnTheFieldSeparator) {
  EXPECT_EQ(SplitOn("", "[///]"), Pieces{});
  EXPECT_EQ(SplitOn("/a[///]/b c[///]", "[///]"), (Pieces{"/a", "/b c"}));
  EXPECT_EQ(SplitOn("/a[///][///]/b", "[///]"), (Pieces{"/a", "", "/b"}));
  EXPECT_EQ(SplitOn("/a[//]", "[///]"), (Pieces{"/a[//]"}));
}

TEST(TextUtil, AsciiCaseLeavesOtherBytes) {
  EXPECT_EQ(AsciiUpper("abz AZ 09 \xc3\xa9"), "ABZ AZ 09 \xc3\xa9");
  // The signs @ [ ` { are the direct neighbours of A, Z, a and z, so a range that is off by one
  // would change them.
  EXPECT_EQ(AsciiLower("ABZ az `@[{ \xc3\x89"), "abz az `@[{ \xc3\x89");
  static_assert(AsciiUpper('q') == 'Q' && AsciiLower('Q') == 'q' && AsciiUpper('{') == '{');
}

}  // namespace
}  // namespace quelstor
