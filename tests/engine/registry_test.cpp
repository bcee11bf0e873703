#include "core/registry.h"
#include "shell/table_words.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>

#include "core/text_compare.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

const std::string kFixtures = QUELSTOR_FIXTURES "/registry/";
DisplayFormat Fmt() { return DisplayFormat{".", ",", "%d/%m/%Y", "%H:%M:%S"}; }

TEST(Registry, LoadsEveryFieldAndDerivesTheShownTexts) {
  UiText texts;
  auto load = ParseDataBases(ReadFile(kFixtures + "Databases.ini"), TableWords(texts, Fmt()));
  ASSERT_EQ(load.rows.size(), 2u);
  EXPECT_TRUE(load.warnings.empty());
  const auto& a = load.rows[0];
  EXPECT_TRUE(a.Checked);
  EXPECT_EQ(a.Number, "1");
  EXPECT_EQ(a.Status, "Queued");
  EXPECT_EQ(a.TypeStatus, "01");
  EXPECT_EQ(a.NameDatabase, "Photos 2019");
  EXPECT_EQ(a.Include, "/media/disk/photos[///]/home/ana/Pictures[///]");
  EXPECT_EQ(a.IncludedFolder, "/media/disk/photos;/home/ana/Pictures;");
  EXPECT_EQ(a.ExcludedFolder, "/media/disk/photos/tmp;");
  EXPECT_EQ(a.Items, "1,234,567");
  EXPECT_EQ(a.DatabaseSize, "2 KB");
  EXPECT_EQ(a.TimeIndex, "01m 05s");
  EXPECT_EQ(a.LastUpdateText, "14/11/2023 22:13:20");
  EXPECT_EQ(a.ScheduledText, "Yes");
  EXPECT_EQ(a.TypeSheduled, "1");
  EXPECT_EQ(a.RealName, "abcdefghijklm");
  EXPECT_EQ(a.ID, "<5c1d2f6e-0000-4d7b-9a1e-123456789abc><null>");

  const auto& b = load.rows[1];
  EXPECT_FALSE(b.Checked);
  EXPECT_EQ(b.Status, "");
  EXPECT_EQ(b.NameDatabase, "Música");
  EXPECT_EQ(b.DatabaseSize, "0");    // below 1: the raw text
  EXPECT_EQ(b.LastUpdateText, "");   // 0: no date
  EXPECT_EQ(b.ScheduledText, "No");

  // Only databases with items can be searched, and they start unchecked with no status.
  ASSERT_EQ(load.search_rows.size(), 1u);
  EXPECT_EQ(load.search_rows[0].NameDatabase, "Photos 2019");
  EXPECT_EQ(load.search_rows[0].Items, "1,234,567");
  EXPECT_EQ(load.search_rows[0].RealName, "abcdefghijklm");
  EXPECT_EQ(load.search_rows[0].TotalItems, "1234567");
  EXPECT_FALSE(load.search_rows[0].Checked);
  EXPECT_EQ(load.search_rows[0].Status, "");
}

TEST(Registry, WritesTheSameBytesItRead) {
  TempDir dir;
  UiText texts;
  const std::string original = ReadFile(kFixtures + "Databases.ini");
  auto load = ParseDataBases(original, TableWords(texts, Fmt()));
  EXPECT_EQ(SerializeDataBases(load.rows), original);

  // The databases folder does not exist yet: it is created (one level) by the write.
  std::string dbfolder = dir.folder() + "databases/";
  ASSERT_FALSE(WriteDataBases(dbfolder, load.rows).has_value());
  EXPECT_EQ(ReadFile(dbfolder + "Databases.ini"), original);
  auto reread = ReadDataBases(dbfolder, TableWords(texts, Fmt()));
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(SerializeDataBases(reread->rows), original);
}

TEST(Registry, EveryKeyPutsItsColonAtThe16thCharacter) {
  TDatabaseEntry e;
  UiText texts;
  SetScheduled(e, false, TableWords(texts));
  std::string out = SerializeDataBases({e});
  size_t start = 0, line_no = 0;
  while (start < out.size()) {
    size_t end = out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    std::string line = out.substr(start, end - start);
    if (line_no >= 3 && line_no < 18) {
      EXPECT_EQ(line.find(':'), 15u) << line;
    }
    if (line_no == 18) {
      EXPECT_EQ(line, "") << "the 16th line of a record is empty";
    }
    start = end + 2;
    ++line_no;
  }
  EXPECT_EQ(line_no, 3u + 16u);
}

TEST(Registry, MissingFileIsAnEmptyRegistry) {
  TempDir dir;
  UiText texts;
  auto load = ReadDataBases(dir.folder() + "databases/", TableWords(texts, Fmt()));
  ASSERT_TRUE(load.ok());
  EXPECT_TRUE(load->rows.empty());
  EXPECT_TRUE(load->warnings.empty());
}

TEST(Registry, DamagedFileLoadsWhatItCanAndKeepsTheTexts) {
  UiText texts;
  auto load = ParseDataBases(ReadFile(kFixtures + "Damaged.ini"), TableWords(texts, Fmt()));
  // The count says 3; one whole record and a cut one are present. The cut one keeps its six lines,
  // so saving again does not lose its title and folders.
  ASSERT_EQ(load.rows.size(), 2u);
  EXPECT_EQ(load.rows[1].NameDatabase, "Cut");
  EXPECT_EQ(load.rows[1].Include, "/b[///]");
  EXPECT_EQ(load.rows[1].SizeDatabase, "5");
  EXPECT_EQ(load.rows[1].RealName, "");
  EXPECT_NE(SerializeDataBases(load.rows).find("        Include:/b[///]\r\n"), std::string::npos);
  const auto& r = load.rows[0];
  EXPECT_EQ(r.NameDatabase, "Only one");
  EXPECT_EQ(r.TotalItems, "12x") << "a bad number keeps its text so a rewrite loses nothing";
  EXPECT_EQ(r.Items, "0");
  EXPECT_EQ(r.DatabaseSize, "oops");
  EXPECT_EQ(r.LastUpdateText, "");
  EXPECT_EQ(r.ScheduledText, "") << "a schedule value other than True/False leaves the text empty";
  EXPECT_EQ(load.search_rows.size(), 1u) << "the cut record counts 5 items";
  EXPECT_GE(load.warnings.size(), 3u);

  // A count that is no number: every complete record is read.
  std::string content = ReadFile(kFixtures + "Databases.ini");
  content.replace(content.find("NumberDatabases:2"), 17, "NumberDatabases:two");
  auto load2 = ParseDataBases(content, TableWords(texts, Fmt()));
  EXPECT_EQ(load2.rows.size(), 2u);
  EXPECT_FALSE(load2.warnings.empty());

  // A count below the records present: a warning, and every complete record is still read.
  content.replace(content.find("NumberDatabases:two"), 19, "NumberDatabases:1");
  auto load3 = ParseDataBases(content, TableWords(texts, Fmt()));
  EXPECT_EQ(load3.rows.size(), 2u);
  EXPECT_EQ(load3.warnings.size(), 1u);
  // Garbage and empty input do not crash.
  EXPECT_TRUE(ParseDataBases("", TableWords(texts, Fmt())).rows.empty());
  EXPECT_TRUE(ParseDataBases("\n\n\n\n", TableWords(texts, Fmt())).rows.empty());
  EXPECT_TRUE(ParseDataBases("x\r\nNumberDatabases:99999999999999999999\r\n", TableWords(texts, Fmt())).rows.empty());
}

TEST(Registry, AWriteCutShortIsReportedAndKeepsTheOldFile) {
  TempDir dir;
  UiText texts;
  std::string dbfolder = dir.folder() + "databases/";
  auto rows = ParseDataBases(ReadFile(kFixtures + "Databases.ini"), TableWords(texts, Fmt())).rows;
  ASSERT_FALSE(WriteDataBases(dbfolder, rows).has_value());
  rows[0].NameDatabase = std::string(4096, 'x');

  auto err = [&] {
    testing::FileSizeLimit full_disk(1000);
    return WriteDataBases(dbfolder, rows);
  }();

  ASSERT_TRUE(err.has_value());
  EXPECT_NE(err->message.find("Databases.ini"), std::string::npos) << err->message;
  EXPECT_EQ(ReadFile(dbfolder + "Databases.ini"), ReadFile(kFixtures + "Databases.ini"));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dbfolder), {}), 1);
}

TEST(Registry, AWriteOverAFileInTheWayFails) {
  // Works as root too: the databases "folder" is a plain file, so nothing can be written below it.
  TempDir dir;
  WriteFile(dir.path() / "databases", "not a folder");
  auto err = WriteDataBases(dir.folder() + "databases/", {});
  ASSERT_TRUE(err.has_value());
}

TEST(TextCompareA, FoldsOnlyAsciiLettersAndPutsPrefixesFirst) {
  EXPECT_EQ(CompareTextA("apple", "Apple"), 0);
  EXPECT_LT(CompareTextA("Zebra", "\xC3\xA9" "cole"), 0);  // 'Z' (0x5A) before the UTF-8 lead byte of é
  EXPECT_LT(CompareTextA("zebra", "\xC3\xA9" "cole"), 0);
  EXPECT_LT(CompareTextA("abc", "abcd"), 0);
  EXPECT_GT(CompareTextA("b", "A"), 0);
  EXPECT_GT(CompareTextA("_", "a"), 0) << "'_' (0x5F) sorts after every folded letter";
}

std::vector<std::string> SortedNames(std::vector<TDatabaseEntry> rows, int column) {
  std::stable_sort(rows.begin(), rows.end(), [column](const auto& a, const auto& b) {
    return CompareDatabaseEntries(a, b, column) < 0;
  });
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.NameDatabase);
  return names;
}

TEST(RegistrySort, ColumnsCompareByTheirRawValues) {
  auto row = [](std::string name, std::string total, std::string time) {
    TDatabaseEntry e;
    e.NameDatabase = std::move(name);
    e.TotalItems = std::move(total);
    e.TimeIndex = std::move(time);
    return e;
  };
  std::vector<TDatabaseEntry> rows = {row("apple", "10", "01m "), row("\xC3\xA9" "cole", "9", "-"),
                                      row("Apple", "100", "59s "), row("Zebra", "x", "01h ")};
  // Database (3): text compare A, "apple"/"Apple" level and kept in their order.
  EXPECT_EQ(SortedNames(rows, 3), (std::vector<std::string>{"apple", "Apple", "Zebra", "\xC3\xA9" "cole"}));
  // Items (6): as numbers, 9 before 10 before 100; a bad number counts as 0.
  EXPECT_EQ(SortedNames(rows, 6), (std::vector<std::string>{"Zebra", "\xC3\xA9" "cole", "apple", "Apple"}));
  // Time of Last Index (8): "-" is 0 seconds.
  EXPECT_EQ(SortedNames(rows, 8), (std::vector<std::string>{"\xC3\xA9" "cole", "Apple", "apple", "Zebra"}));
  // "#" (1), the check column (0) and hidden columns leave the order unchanged.
  for (int col : {0, 1, 11, 15, 21})
    EXPECT_EQ(SortedNames(rows, col), (std::vector<std::string>{"apple", "\xC3\xA9" "cole", "Apple", "Zebra"}));
}

}  // namespace
}  // namespace quelstor
