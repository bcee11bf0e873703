/*
 * Checks how a file's bytes become the text a viewer shows, and what a result row does to the
 * viewers. The first tests share one set of encoding names: a list position or a guess selects a
 * name, IconvNameOf turns it into one for iconv, and DecodeForViewer takes it to produce UTF-8.
 * Two more cover breaking long lines and measuring the first lines. In the preview tests
 * PlanPreview turns a row and a FileProbe into an action, while ProbeFile and ReadFileHead work on
 * real files in a temporary folder.
 */
#include "search/text_encoding.h"
#include "shell/table_words.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "search/content_test.h"
#include "search/results_list.h"
#include "search/text_preview.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

TEST(TextEncoding, ListItemsAndTheEncodingsTheySelect) {
  const auto items = EncodingListItems();
  // A wrong count must stop the test here, because the lines below index up to item 26 and would
  // read past the end of a shorter list.
  ASSERT_EQ(items.size(), 27u);
  EXPECT_EQ(items[0], "Encode");
  EXPECT_EQ(items[4], "UCS2LE ");
  EXPECT_EQ(items[26], "ISO88592");
  // Positions 27 and -1 lie just outside the 27 items and must give the same result as item 0
  // instead of reading beyond the list.
  const std::pair<int, const char*> selects[] = {
      {0, ""},       {1, "utf8"},  {2, "ansi"},      {3, "utf8bom"}, {4, "ucs2le"}, {5, "ucs2be"},
      {7, "cp1251"}, {24, "koi8"}, {25, "iso88591"}, {27, ""},       {-1, ""}};
  for (const auto& [index, encoding] : selects) EXPECT_EQ(ViewerEncodingOfItem(index), encoding) << index;
  // Every item but the first names an encoding iconv converts from.
  for (int i = 1; i < 27; ++i) {
    const std::string name = IconvNameOf(ViewerEncodingOfItem(i));
    // iconv_open takes the target first, so this opens a conversion from the item's encoding to
    // UTF-8.
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << items[static_cast<size_t>(i)] << " as " << name;
    // EXPECT_NE lets the loop go on after a failure, so the descriptor is tested again: only a
    // valid one may be closed.
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
}

TEST(TextEncoding, GuessedNamesChooseTheViewerEncoding) {
  // A guess is matched whatever its letter case: "KOI8" selects "koi8".
  const std::pair<const char*, const char*> cases[] = {
      {"utf8", "utf8"},     {"UTF8BOM", "utf8bom"}, {"ucs2le", "ucs2le"},
      {"cp1252", "cp1252"}, {"KOI8", "koi8"},       {"ISO88592", "iso88592"},
      {"cp1125", ""},       {"utf-16", ""},         {"", ""}};
  for (const auto& [guess, viewer] : cases) EXPECT_EQ(ViewerEncodingForGuess(guess), viewer) << guess;
  // The file of a text preview is guessed by the shared guess: FF FE is "ucs2le".
  EXPECT_EQ(ViewerEncodingForGuess(GuessEncoding(std::string("\xFF\xFEh\0i\0", 6))), "ucs2le");
}

TEST(TextEncoding, DecodingForTheViewer) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* encoding;
    std::string shown;
  };
  // Rows with NUL bytes pass their length, as a plain literal would end at the first NUL. In the
  // first, the 6 bytes are the mark FF FE, then 68 00 for "h" and 16 04, low byte first, for
  // U+0416, which is D0 96 in UTF-8. In the cp1255 row iconv can hold a letter back to join it
  // with a following point, so the end of the input has to release it. The literal with the
  // invalid byte is split because "\xFFb" would read as one escape.
  const Case cases[] = {
      {"UTF-16LE without its BOM", std::string("\xFF\xFEh\0\x16\x04", 6), "ucs2le", "h\xD0\x96"},
      {"UTF-16BE", std::string("\xFE\xFF\0h", 4), "ucs2be", "h"},
      {"UTF-8 BOM dropped", "\xEF\xBB\xBFok", "utf8bom", "ok"},
      {"CP1251", "\xE4\xE0", "cp1251", "\xD0\xB4\xD0\xB0"},
      {"KOI8", "\xC4", "koi8", "\xD0\xB4"},
      {"a stateful code page gives its last character back", "\xE0", "cp1255", "\xD7\x90"},
      {"an invalid byte shows as U+FFFD and the rest stays",
       "a\xFF"
       "b",
       "utf8",
       "a\xEF\xBF\xBD"
       "b"},
      {"a character cut at the end is dropped", "ab\xD0", "utf8", "ab"},
      {"an odd UTF-16 byte at the end is dropped", std::string("h\0i", 3), "ucs2le", "h"},
      {"automatic: valid UTF-8", "\xD0\x96", "", "\xD0\x96"},
      {"automatic: not UTF-8 is the single-byte code page", "caf\xE9!", "", "caf\xC3\xA9!"},
      {"automatic: BOM of UTF-16", std::string("\xFF\xFEh\0", 4), "", "h"},
      {"automatic does not follow an encoding line", "{%encoding cp1251}\n\xE9x", "",
       "{%encoding cp1251}\n\xC3\xA9x"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeForViewer(c.bytes, c.encoding), c.shown) << c.what;
}

TEST(TextEncoding, LongLinesAreBrokenBetweenCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"abcdefg", "abc\ndef\ng"},
      {"abc\ndefg\n", "abc\ndef\ng\n"},
      {"ab\r\ncd", "ab\r\ncd"},  // CR is a character, the line is 3 long
      {"\xD0\x96\xD0\x96\xD0\x96\xD0\x96", "\xD0\x96\xD0\x96\xD0\x96\n\xD0\x96"},
      {"", ""},
  };
  // The limit of 3 counts characters, not bytes: four two-byte letters break after byte 6. A line
  // of exactly 3 gets no break, so "abc\n" gains no empty line.
  for (const auto& [in, out] : cases) EXPECT_EQ(BreakLongLines(in, 3), out) << in;
}

TEST(TextEncoding, LengthOfTheFirstLines) {
  // Line ends are counted in: "a\n" and "bb\n" make 2 + 3 = 5.
  EXPECT_EQ(LengthOfLines("a\nbb\nccc\n", 2), 5u);
  // A last line without a line end still counts as a line, and asking for more lines than there
  // are gives the whole length.
  EXPECT_EQ(LengthOfLines("a\nbb\nccc", 3), 8u);
  EXPECT_EQ(LengthOfLines("a\nbb\n", 5), 5u);
  EXPECT_EQ(LengthOfLines("abc", 0), 0u);
}

TEST(TextPreview, WhatEachRowDoesToTheViewers) {
  UiText texts;
  auto row = [&](const char* name, char type, const char* size) {
    return MakeFoundFile(name, "/d/", type, size, "0", "DB", TableWords(texts));
  };
  // The first value says whether the file exists, the second whether it can be read.
  const FileProbe there{true, true}, missing{false, false}, locked{true, false};
  struct Case {
    const char* what;
    TFoundFile row;
    FileProbe probe;
    PreviewAction action;
    bool eighth;
  };
  // The size limit is tested on both sides: 1,000,000 bytes stay at full size, 1,000,001 are
  // scaled, and only for JPEG names. The row's type goes before its extension: the folder
  // "photos.jpg" empties the text viewer, where a missing picture would change nothing.
  const Case cases[] = {
      {"upper-case extension is a picture", row("P.JPG", 'a', "5000"), there, PreviewAction::kPicture, false},
      {"JPEG of 999,999 bytes at full size", row("p.jpg", 'a', "999999"), there, PreviewAction::kPicture,
       false},
      {"JPEG of 1,000,000 bytes at full size", row("p.jpeg", 'a', "1000000"), there, PreviewAction::kPicture,
       false},
      {"JPEG of 1,000,001 bytes at one eighth", row("p.jfif", 'a', "1000001"), there, PreviewAction::kPicture,
       true},
      {"a large PNG is never scaled", row("p.png", 'a', "9000000"), there, PreviewAction::kPicture, false},
      {"missing picture changes nothing", row("p.webp", 'a', "10"), missing, PreviewAction::kNothing, false},
      {"locked file empties both", row("p.png", 'a', "10"), locked, PreviewAction::kEmptyBoth, false},
      {"locked text empties both", row("t.txt", 'a', "10"), locked, PreviewAction::kEmptyBoth, false},
      {"text file", row("t.log", 'a', "10"), there, PreviewAction::kText, false},
      {"file without extension is text", row("README", 'a', "10"), there, PreviewAction::kText, false},
      {"missing text empties the text viewer", row("t.txt", 'a', "10"), missing, PreviewAction::kEmptyText,
       false},
      {"folder row empties the text viewer", row("photos.jpg", 'f', "0"), missing, PreviewAction::kEmptyText,
       false},
  };
  for (const Case& c : cases) {
    // The test makes no files in /d/; their state reaches the plan through the probe alone.
    const PreviewPlan plan = PlanPreview(c.row, c.probe);
    EXPECT_EQ(plan.action, c.action) << c.what;
    EXPECT_EQ(plan.eighth_scale, c.eighth) << c.what;
  }
}

TEST(TextPreview, ProbeAndHeadOfAFile) {
  testing::TempDir dir;
  EXPECT_FALSE(ProbeFile(dir.folder()).exists);  // a folder is no file
  EXPECT_FALSE(ProbeFile(dir.folder() + "none").exists);
  testing::WriteFile(dir.path() / "small.txt", "hello");
  EXPECT_TRUE(ProbeFile(dir.folder() + "small.txt").readable);

  auto small = ReadFileHead(dir.folder() + "small.txt", 1024);
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->bytes, "hello");
  EXPECT_FALSE(small->truncated);

  // One byte more than the limit: the limit is read and the head says there is more.
  const size_t limit = 200000;
  testing::WriteFile(dir.path() / "big.log", std::string(limit + 1, 'x'));
  auto big = ReadFileHead(dir.folder() + "big.log", limit);
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->bytes.size(), limit);
  EXPECT_TRUE(big->truncated);
  // The size is that of the whole file, 200001, not of the 200000 bytes read.
  EXPECT_EQ(big->file_size, static_cast<int64_t>(limit + 1));
  // A file of exactly the limit is complete, so a full buffer alone must not be taken as a sign of
  // more.
  testing::WriteFile(dir.path() / "exact.log", std::string(limit, 'x'));
  EXPECT_FALSE(ReadFileHead(dir.folder() + "exact.log", limit)->truncated);

  // The flag is set before the call. Cancelling is no error: the result is ok with no bytes, so a
  // caller must look at cancelled before taking it for an empty file.
  std::atomic<bool> cancel{true};
  auto cancelled = ReadFileHead(dir.folder() + "big.log", limit, &cancel);
  ASSERT_TRUE(cancelled.ok());
  EXPECT_TRUE(cancelled->cancelled);
  EXPECT_TRUE(cancelled->bytes.empty());

  EXPECT_FALSE(ReadFileHead(dir.folder() + "none", limit).ok());
}

}  // namespace
}  // namespace quelstor
