/*
 * Checks how v5 index text becomes the current format, on inputs held in memory. The encoding
 * tests feed little-endian UTF-16 bytes made by U16; the convert tests start from CRLF-ended text,
 * the form ReencodeV5Text gives.
 */
#include <gtest/gtest.h>

#include "transfer/v5_convert.h"

namespace quelstor {
namespace {

// Splits each unit by mask and shift, so the bytes come out low byte first whatever the host's
// byte order.
std::string U16(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST(V5Encoding, Utf16UnitsBecomeUtf8AndBrokenUnitsAQuestionMark) {
  const struct {
    std::u16string in;
    const char* out;
  } kCases[] = {
      {u"abc", "abc"},
      {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{u'a', char16_t(0xD800), u'b'}, "a?b"},  // high surrogate alone
      {std::u16string{char16_t(0xDC00), u'b'}, "?b"},         // low surrogate alone
      {std::u16string{u'a', char16_t(0xD83D)}, "a?"},         // cut at the end
  };
  for (const auto& c : kCases) EXPECT_EQ(Utf16LeToUtf8(U16(c.in)), c.out);
  EXPECT_EQ(Utf16LeToUtf8(U16(u"ab") + "\x41"), "ab") << "a last odd byte is ignored";
}

TEST(V5Encoding, ReencodingDropsTheMarkAndEndsEveryLineWithCrLf) {
  EXPECT_EQ(ReencodeV5Text(U16(u"\uFEFFa\r\nb\nc\rd")), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(ReencodeV5Text(U16(u"\uFEFFa\r\n\r\nb\r\n")), "a\r\n\r\nb\r\n");
  EXPECT_EQ(ReencodeV5Text(U16(u"no mark")), "no mark\r\n");
}

TEST(V5Convert, FolderLinesAreNumberedFromZeroAfterTheirEightDroppedCharacters) {
  // The third line is shorter than the drop, yet it keeps number 2, with an empty path.
  EXPECT_EQ(ConvertV5Prt("12345678C:\\a\\\r\nxxxxxxxxC:\\b\\\r\nshort\r\n"),
            "0[///]C:\\a\\\r\n1[///]C:\\b\\\r\n2[///]\r\n");
}

TEST(V5Convert, ItemLinesTakeTheirNumberAndSplitTheirFields) {
  // Seven characters hold the number and the eighth is dropped whatever it is: a space after
  // 0000012, an x after 0000000.
  auto dbt = ConvertV5Dbt("dropped\r\n0000012 doc.txt/1234\r\n0000000xa/b/c\r\n");
  ASSERT_TRUE(dbt);
  EXPECT_EQ(*dbt, ";Databases - NOT EDIT - v.2020\r\n12[///]doc.txt[///]1234\r\n0[///]a[///]b[///]c\r\n");
  for (const char* bad : {"h\r\n00000x2 a/b\r\n", "h\r\n\r\n", "h\r\n-000001 a\r\n"}) {
    auto r = ConvertV5Dbt(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().message.find("line 2"), std::string::npos) << r.error().message;
  }
}

TEST(V5Convert, EmptyItemFieldsAreCarriedOverAsEmptyFields) {
  // One slash more is one field more: no slash gives a single empty field, and a//b/ gives a,
  // empty, b, empty.
  auto dbt = ConvertV5Dbt("dropped\r\n0000001\r\n0000002xa//b/\r\n0000003x/\r\n");
  ASSERT_TRUE(dbt);
  EXPECT_EQ(*dbt, ";Databases - NOT EDIT - v.2020\r\n1[///]\r\n2[///]a[///][///]b[///]\r\n3[///][///]\r\n");
}

}  // namespace
}  // namespace quelstor
