#include <gtest/gtest.h>

#include "search/content_test.h"
#include "shell/counter_texts.h"
#include "shell/table_words.h"
#include "search/results_list.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

TFoundFile Hit(const std::string& name, const std::string& size, char type = 'a',
               const std::string& tag = "") {
  UiText texts;
  TFoundFile f = MakeFoundFile(name, "/d/", type, size, "0", "DB", TableWords(texts));
  f.Database = tag;  // marks the row so the tests can see the order of level rows
  return f;
}

std::string Order(const std::vector<TFoundFile>& rows) {
  std::string s;
  for (const auto& r : rows) s += (s.empty() ? "" : " ") + r.Database;
  return s;
}

TEST(ResultsList, HeaderSortRules) {
  std::vector<TFoundFile> rows{Hit("Zebra.txt", "10", 'a', "zebra"), Hit("apple", "9", 'a', "apple"),
                               Hit("\xC3\xA9"
                                   "cole.doc",
                                   "0", 'a', "ecole"),
                               Hit("Apple", "1024", 'a', "Apple"), Hit("sub", "0", 'f', "folder")};
  auto sorted = [&](int column, bool descending) {
    auto copy = rows;
    SortFoundFiles(copy, column, descending);
    return Order(copy);
  };
  // Names: text compare A, "apple" and "Apple" level (kept in their order), é after every ASCII letter.
  EXPECT_EQ(sorted(1, false), "apple Apple folder zebra ecole");
  EXPECT_EQ(sorted(1, true), "ecole zebra folder apple Apple");
  // Sizes as numbers: 9 before 10.
  EXPECT_EQ(sorted(4, false), "ecole folder apple zebra Apple");
  // Extension: folders first, no extension last.
  EXPECT_EQ(sorted(3, false), "folder ecole zebra apple Apple");
  // Hidden columns leave the order alone.
  EXPECT_EQ(sorted(8, false), "zebra apple ecole Apple folder");

  FoundSortState state;  // design state: column 1 ascending
  EXPECT_FALSE(FoundHeaderClick(state, 3, false));
  EXPECT_EQ(state.column, 1);
  EXPECT_TRUE(FoundHeaderClick(state, 1, true));
  EXPECT_TRUE(state.descending);  // the marked column flips
  EXPECT_TRUE(FoundHeaderClick(state, 4, true));
  EXPECT_EQ(state.column, 4);
  EXPECT_FALSE(state.descending);
  EXPECT_FALSE(FoundHeaderClick(state, 0, true));  // the icon column takes no click
  EXPECT_EQ(state.column, 4);
  EXPECT_TRUE(FoundHeaderClick(state, 4, true));  // so the next click on the sorted column flips it
  EXPECT_TRUE(state.descending);
}

TEST(ResultsList, CellTextsOfAHit) {
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  const struct {
    const char* name;
    char type;
    const char* extension;
    const char* key;
  } cases[] = {{"a.tar.gz", 'a', ".gz", ".gz"},      {"Makefile", 'a', "", ".~~~"},
               {"dir.d", 'f', " Folder", " Folder"}, {"link", 'F', " Folder", " Folder"},
               {"trailing.", 'A', ".", "."},         {".bashrc", 'a', ".bashrc", ".bashrc"}};
  for (const auto& c : cases) {
    TFoundFile f = MakeFoundFile(c.name, "/d/", c.type, "5", "86400", "DB", words);
    EXPECT_EQ(f.Extension, c.extension) << c.name;
    EXPECT_EQ(f.ExtensionKey, c.key) << c.name;
  }
  texts.Set("vCap4070", "Ordner");
  EXPECT_EQ(ExtensionOf("x", 'f', TableWords(texts)), " Ordner");
  EXPECT_EQ(MakeFoundFile("x", "/", 'a', "0", "0", "", words).SizeText, "0 Bytes");
  EXPECT_EQ(MakeFoundFile("x", "/", 'a', "2048", "0", "", words).SizeText, FormatSize(2048, fmt));
}

TEST(ResultsList, CounterTexts) {
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  TFoundFile k1 = Hit("a", "1024"), k2 = Hit("b", "1024"), folder = Hit("c", "0", 'f'), zero = Hit("d", "0");
  EXPECT_EQ(SizeCounterText({&k1, &k2, &folder}, words), " Size: 2 KB");
  EXPECT_EQ(SizeCounterText({&zero, &folder}, words), " Size: 0 Bytes");
  EXPECT_EQ(SizeCounterText({}, words), " Size: ");
  EXPECT_EQ(SelectedCounterText(1234, words), " Selected: 1,234");
  EXPECT_EQ(FoundCounterText(0, words), " Found: 0");
  EXPECT_EQ(TimeCounterText(61000, words), " Time: " + FormatDuration(61000));
  // A language file's texts come trimmed ("Found:"), or with blanks of their own: the caption and the
  // value stay one blank apart, with one blank before the caption.
  for (const char* found : {"Encontrados:", "  Encontrados:  ", "Encontrados: "}) {
    texts.Set("vCap0600", found);
    EXPECT_EQ(FoundCounterText(135, words), " Encontrados: 135") << '"' << found << '"';
  }
  texts.Set("vCap1200", "Indexados:");
  IndexProgress progress;
  progress.items = 7;
  EXPECT_EQ(PanelCaptionsOf(progress, words).indexed, " Indexados: 7");
}

TEST(ContentTest, GroupsWordsAndEncodings) {
  EXPECT_EQ(GuessEncoding("\xEF\xBB\xBFhi"), "utf8bom");
  EXPECT_EQ(GuessEncoding("\xFF\xFEh\0"), "ucs2le");
  EXPECT_EQ(GuessEncoding("\xFE\xFF\0h"), "ucs2be");
  EXPECT_EQ(GuessEncoding("{%encoding cp1251}\nabc"), "cp1251");
  EXPECT_EQ(GuessEncoding("caf\xC3\xA9"), "utf8");
  EXPECT_EQ(GuessEncoding("caf\xC3"), "utf8");  // a character cut by the end of the sample
  EXPECT_EQ(GuessEncoding("caf\xE9 ok"), "cp1252");
  // The converter is flushed: CP1255 holds back its last character otherwise.
  auto heb = ConvertEncoding("\xD7\x90\xD6\xB8", "utf8", "cp1255");
  ASSERT_TRUE(heb.ok());
  EXPECT_EQ(*heb, "\xE0\xC8");

  testing::TempDir dir;
  testing::WriteFile(dir.path() / "latin.txt", "Un caf\xE9 noir, merci.");
  testing::WriteFile(dir.path() / "plain.txt", "Hello World and more");
  const std::string latin = (dir.path() / "latin.txt").string(), plain = (dir.path() / "plain.txt").string();
  const struct {
    const char* query;
    bool whole, cs;
    bool latin, plain;
  } cases[] = {
      {"caf\xC3\xA9", false, false, true, false},  // found after converting the word to cp1252
      {"hello world", false, false, false, true},
      {"hello world", false, true, false, false},
      {"zzz // world", false, false, false, true},
      {"wor", true, false, false, false},  // whole words only
      {"and", true, false, false, true},
      {"", false, false, true, true},  // no groups: every readable file
  };
  for (const auto& c : cases) {
    ContentQuery q = ParseContentQuery(c.query);
    EXPECT_EQ(ContentTestHolds(latin, false, q, c.whole, c.cs), c.latin) << c.query;
    EXPECT_EQ(ContentTestHolds(plain, false, q, c.whole, c.cs), c.plain) << c.query;
  }
  EXPECT_FALSE(ContentTestHolds(plain, true, ParseContentQuery(""), false, false));  // a folder never
  EXPECT_FALSE(ContentTestHolds(plain + ".gone", false, ParseContentQuery(""), false, false));
}

}  // namespace
}  // namespace quelstor
