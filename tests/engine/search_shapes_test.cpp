// Every shape of query a user types, read four ways: with and without the name index, on one core
// and split over two. All four must hand out the hits of a plain rule (the flat matcher of
// search_expression.h applied to every entry as written) in file order. The catalogue is large
// enough for many name index blocks, has folder paths that only some path words hold, and names
// with the bytes the matcher treats specially.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "format/index_format.h"
#include "format/name_index_format.h"
#include "indexing/index_writer.h"
#include "indexing/name_index_builder.h"
#include "search/name_index.h"
#include "search/search_expression.h"
#include "search/search_run.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::TempDir;

constexpr char kRealName[] = "shapesaaaaaaa";

struct Entry {
  std::string folder, name;  // as written: the folder path with its delimiter, CR and LF as "?"
  char type;
  int64_t size, modified;
};

std::string AsWritten(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = '?';
  return s;
}

// Folders under a few parents whose words path words look for, names mixing letter case, wildcard
// bytes, UTF-8 and line ends.
std::vector<Entry> WriteCatalogue(const std::string& folder, int n) {
  static const char* const kParents[] = {"/home/ana/Holiday_2019/", "/home/ana/work/reports/",
                                         "/media/CANON/DCIM/",      "/srv/backup/Été/",
                                         "/home/bob/Projects/x*y/", "/tmp/a|b/"};
  static const char* const kStems[] = {"IMG_",  "img_",  "Report ", "report-",     "notes",
                                       "café",  "CAFÉ",  "x*y",     "q?z",         "back\\slash",
                                       "canon", "Canon", "a|b",     "line\r\nend", "holiday"};
  static const char* const kExts[] = {".jpg", ".JPG", ".txt", "", ".tar.gz", ".Mp3"};
  std::mt19937 rng(424242);
  auto pick = [&](const auto& table) { return std::string(table[rng() % std::size(table)]); };
  IndexFileWriter w;
  EXPECT_FALSE(w.Open(folder + kRealName + ".dbt", folder + kRealName + ".prt"));
  std::vector<Entry> entries;
  int folder_no = 0;
  std::string path = "/";
  w.FolderRecord(0, path);
  for (int i = 0; i < n; ++i) {
    if (rng() % 60 == 0) {
      path = pick(kParents) + "sub" + std::to_string(rng() % 500) + "/";
      w.FolderRecord(++folder_no, path);
    }
    std::string name = pick(kStems) + std::to_string(rng() % 20000) + pick(kExts);
    const bool dir = rng() % 9 == 0;
    const int64_t size = dir ? 0 : rng() % 3000000, modified = 1000000000 + rng() % 600000000;
    w.ItemRecord(folder_no, name, dir ? 'f' : 'a', size, modified);
    entries.push_back({AsWritten(path), AsWritten(name), dir ? 'f' : 'a', size, modified});
  }
  EXPECT_FALSE(w.Close());
  return entries;
}

std::string Row(std::string_view folder, std::string_view name, char type, std::string_view size,
                std::string_view modified) {
  return std::string(folder) + "|" + std::string(name) + "|" + type + "|" + std::string(size) + "|" +
         std::string(modified);
}

// The plain rule, entry by entry: the flat matcher and the path-word rule on the bytes as written.
std::vector<std::string> Expected(const std::vector<Entry>& entries, const std::string& text,
                                  bool sensitive) {
  const SearchQuery q = ParseSearch(text, sensitive);
  std::vector<std::string> out;
  for (const Entry& e : entries) {
    const int group = MatchName(q.terms, e.name, sensitive);
    if (group == 0 || !PathWordsHold(e.folder, PathWordsOf(q.path_words, group))) continue;
    out.push_back(Row(e.folder, e.name, e.type, std::to_string(e.size), std::to_string(e.modified)));
  }
  return out;
}

class InOrder : public FoundSink {
 public:
  explicit InOrder(size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}
  bool Found(TFoundFile&&) override { return true; }
  bool FoundFields(const FoundHit& hit) override {
    hits.push_back(Row(hit.folder, hit.name, hit.type, hit.size, hit.modified));
    return hits.size() < stop_after_;
  }
  std::vector<std::string> hits;

 private:
  size_t stop_after_;
};

struct Way {
  bool name_index;
  int threads;
};
constexpr Way kWays[] = {{false, 1}, {true, 1}, {false, 2}, {true, 2}};

struct Searched {
  SearchOutcome out;
  std::vector<std::string> hits;
};

Searched Search(const std::string& folder, const std::string& text, bool sensitive, Way way,
                size_t stop_after = SIZE_MAX) {
  static const UiText texts;
  static const TableWords words(texts);
  SearchOptions o;
  o.text = text;
  o.sensitive = sensitive;
  auto prepared = PrepareSearch(o);
  EXPECT_TRUE(prepared.ok());
  prepared->use_name_index = way.name_index;
  prepared->scan_threads = way.threads;
  TSearchDatabaseRow row;
  row.Checked = true;
  row.RealName = row.NameDatabase = kRealName;
  std::vector<TSearchDatabaseRow> rows{row};
  InOrder sink(stop_after);
  Searched s;
  s.out = RunSearch(*prepared, rows, folder, words, {}, sink);
  s.hits = std::move(sink.hits);
  return s;
}

enum class Index {
  kNarrows,   // rare: the name index must leave most of the item file unread
  kReadsAll,  // nothing it can narrow (a piece under three bytes, every name)
  kEither,    // common enough that whether it pays depends on how the blocks fall
};

struct Shape {
  const char* text;
  bool sensitive;
  Index index;
};

const Shape kShapes[] = {
    // Path words alone, in either case, in two groups, too short to narrow, empty, found nowhere.
    {"<holiday_2019/sub12>", false, Index::kNarrows},
    {"<HOLIDAY_2019/SUB12>", false, Index::kNarrows},
    {"<holiday_2019>", false, Index::kEither},
    {"<canon/dcim/sub3>", false, Index::kNarrows},
    {"<reports/sub7> // <backup/Été/sub9>", false, Index::kNarrows},
    {"<ho>", false, Index::kReadsAll},
    {"<>", false, Index::kNarrows},
    {"<nowhere at all>", false, Index::kNarrows},
    {"<a|b>", false, Index::kEither},
    // A name with path words.
    {"jpg <canon/dcim/sub4>", false, Index::kNarrows},
    {"*.jpg <Holiday_2019> <sub1>", false, Index::kEither},
    {"report <reports/sub9> // img <dcim/sub1>", false, Index::kNarrows},
    {"x*y <x*y/sub2>", false, Index::kNarrows},
    // Letter case counts.
    {"*Canon1234*", true, Index::kNarrows},
    {"*Canon*", true, Index::kEither},
    {"*canon*", true, Index::kEither},
    {"Report 1*", true, Index::kEither},
    {"*.JPG", true, Index::kEither},
    {"*CAFÉ1*", true, Index::kEither},
    {"IMG_123*.jpg <Holiday>", true, Index::kNarrows},
    {"*.jpg <CANON>", true, Index::kEither},
    // Wildcards, two words, two groups, substrings that most names hold.
    {"img_1?3*", false, Index::kEither},
    {"*_19*.jpg", false, Index::kEither},
    {"report 7777", false, Index::kNarrows},
    {"canon // notes 1", false, Index::kEither},
    {"jpg", false, Index::kEither},
    {"*", false, Index::kReadsAll},
    {"?", false, Index::kReadsAll},
    // Names with the bytes the matcher treats specially.
    {"x\\*y", false, Index::kEither},
    {"x\\*y1234", false, Index::kNarrows},
    {"q\\?z1", false, Index::kEither},
    {"a\\|b", false, Index::kEither},
    {"back\\\\slash", false, Index::kEither},
    {"line??end1", false, Index::kEither},
    {"café", false, Index::kEither},
    {"CAFÉ1234", true, Index::kNarrows},
};

TEST(SearchShapes, EveryWayFindsThePlainRulesHitsInFileOrder) {
  TempDir dir;
  const std::string folder = dir.folder();
  const auto entries = WriteCatalogue(folder, 40000);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(std::string("query \"") + shape.text + "\" sensitive " + std::to_string(shape.sensitive));
    const auto expected = Expected(entries, shape.text, shape.sensitive);
    for (const Way& way : kWays) {
      SCOPED_TRACE("name index " + std::to_string(way.name_index) + ", cores " + std::to_string(way.threads));
      const Searched s = Search(folder, shape.text, shape.sensitive, way);
      EXPECT_TRUE(s.out.errors.empty());
      EXPECT_EQ(s.out.found, static_cast<int>(s.hits.size()));
      ASSERT_EQ(s.hits, expected);
      if (!way.name_index || shape.index == Index::kReadsAll) {
        EXPECT_EQ(s.out.narrowed, 0);
      } else if (shape.index == Index::kNarrows) {
        EXPECT_EQ(s.out.narrowed, 1);
      }
    }
  }
}

// A sink that stops the run gets the same first hits from two cores as from one.
TEST(SearchShapes, AStopOnTwoCoresKeepsTheFirstHits) {
  TempDir dir;
  const std::string folder = dir.folder();
  const auto entries = WriteCatalogue(folder, 20000);
  const auto all = Expected(entries, "jpg", false);
  ASSERT_GT(all.size(), 3000u);
  for (size_t stop_after : {size_t{1}, all.size() / 2 - 1, all.size() / 2 + 1, all.size() - 1}) {
    const Searched s = Search(folder, "jpg", false, {false, 2}, stop_after);
    EXPECT_TRUE(s.out.stopped);
    EXPECT_EQ(s.hits, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(stop_after)));
  }
}

// Damage in the second half is reported as a read on one core reports it, after the same hits.
TEST(SearchShapes, DamageInTheSecondHalfIsReportedAfterTheFirstHalfsHits) {
  TempDir dir;
  const std::string folder = dir.folder();
  IndexFileWriter w;
  ASSERT_FALSE(w.Open(folder + kRealName + ".dbt", folder + kRealName + ".prt"));
  for (int f = 0; f < 100; ++f) {
    w.FolderRecord(f, "/f" + std::to_string(f) + "/");
    // The folder number of one line far into the file is one the folder file lacks.
    for (int i = 0; i < 50; ++i)
      w.ItemRecord(f == 80 && i == 7 ? 5000 : f, "n" + std::to_string(i) + ".txt", 'a', 1, 1);
  }
  ASSERT_FALSE(w.Close());
  const Searched one = Search(folder, "n7.", false, {false, 1});
  const Searched two = Search(folder, "n7.", false, {false, 2});
  ASSERT_EQ(one.out.errors.size(), 1u);
  EXPECT_NE(one.out.errors[0].message.find("folder 5000"), std::string::npos) << one.out.errors[0].message;
  ASSERT_EQ(two.out.errors.size(), 1u);
  EXPECT_EQ(two.out.errors[0].message, one.out.errors[0].message);
  EXPECT_EQ(two.hits, one.hits);
  EXPECT_EQ(one.hits.size(), 80u);
}

std::string BuildIndex(const std::string& items, const std::vector<std::string>& folder_lines,
                       bool folders_first, uint64_t folder_bytes) {
  NameIndexBuilder b;
  auto folders = [&] {
    uint64_t at = 0;
    for (const auto& line : folder_lines) {
      b.Folder(at, line);
      at += line.size();
    }
  };
  if (folders_first) folders();
  b.Lines(0, items);
  if (!folders_first) folders();
  TempDir dir;
  const std::string path = dir.folder() + "x.dbn";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_FALSE(b.Write(fd, path, PairFileStamp{items.size(), 1, 2}, PairFileStamp{folder_bytes, 3, 4}));
  close(fd);
  return testing::ReadFile(path);
}

std::string ItemLines(const std::vector<int>& folders) {
  std::string items = std::string(kItemFileHeader) + std::string(kIndexLineEnd);
  for (size_t i = 0; i < folders.size(); ++i)
    AppendItemLine(items, folders[i], "file" + std::to_string(i), 'a', 1, 1);
  return items;
}

// The path lists do not depend on whether a folder's line comes before its items or after them,
// and items that go back to an earlier folder leave the file without path lists (path words then
// narrow nothing) rather than with lists that miss blocks.
TEST(SearchShapes, FolderPathListsHoldWhateverTheOrderTheyCameIn) {
  std::vector<std::string> folder_lines;
  uint64_t folder_bytes = 0;
  for (int f = 0; f < 60; ++f) {
    std::string line;
    AppendFolderLine(line, f,
                     "/disk/" + std::string(f % 7 == 0 ? "seventh" : "other") + std::to_string(f) + "/");
    folder_bytes += line.size();
    folder_lines.push_back(line);
  }
  std::vector<int> rising;
  for (int i = 0; i < 20000; ++i) rising.push_back(i / 400);
  const std::string items = ItemLines(rising);
  const std::string before = BuildIndex(items, folder_lines, true, folder_bytes),
                    after = BuildIndex(items, folder_lines, false, folder_bytes);
  EXPECT_EQ(before, after);
  NameIndex index;
  ASSERT_TRUE(index.Parse(before, PairFileStamp{items.size(), 1, 2}, PairFileStamp{folder_bytes, 3, 4}));
  auto seventh = index.BlocksOnPath("SEVENTH");
  ASSERT_TRUE(seventh.has_value());
  // Folder f holds items [400 f, 400 f + 400): each block holding an item of a seventh folder is listed,
  // and no other.
  EXPECT_GT(seventh->size(), 0u);
  EXPECT_LT(seventh->size(), index.block_count() / 3);
  for (uint64_t b = 0; b < index.block_count(); ++b) {
    uint64_t begin, end, first, last;
    index.Block(b, begin, end, first, last);
    bool holds = false;
    for (uint64_t line = first; line < last; ++line) holds |= rising[line] % 7 == 0;
    EXPECT_EQ(holds, std::binary_search(seventh->begin(), seventh->end(), static_cast<uint32_t>(b))) << b;
  }
  EXPECT_FALSE(index.BlocksOnPath("nowhere")->size());

  std::vector<int> back = rising;
  back[15000] = 3;  // one item names an earlier folder
  const std::string back_items = ItemLines(back);
  NameIndex no_paths;
  const std::string bytes = BuildIndex(back_items, folder_lines, true, folder_bytes);
  ASSERT_TRUE(
      no_paths.Parse(bytes, PairFileStamp{back_items.size(), 1, 2}, PairFileStamp{folder_bytes, 3, 4}));
  EXPECT_FALSE(no_paths.BlocksOnPath("seventh").has_value());
  EXPECT_TRUE(no_paths.BlocksHolding("file").has_value());
}

// A name index in the older layout (no folder paths) is not read: the search reads the whole item
// file and finds the same hits.
TEST(SearchShapes, AnOlderNameIndexIsReadAsNone) {
  TempDir dir;
  const std::string folder = dir.folder();
  const auto entries = WriteCatalogue(folder, 20000);
  const std::string dbn = folder + kRealName + std::string(kNameIndexExt);
  std::string bytes = testing::ReadFile(dbn);
  const Searched fresh = Search(folder, "report 7777", false, {true, 1});
  ASSERT_EQ(fresh.out.narrowed, 1);
  bytes.replace(0, kNameIndexMagic.size(), "QELNIDX2");
  const size_t check = kNameIndexHeaderBytes - 8;
  const uint64_t sum = NameIndexCheck(bytes.data(), check);
  for (int i = 0; i < 8; ++i) bytes[check + i] = static_cast<char>(sum >> (8 * i));
  testing::WriteFile(dbn, bytes);
  for (const char* text : {"report 7777", "<holiday_2019/sub12>"}) {
    const Searched s = Search(folder, text, false, {true, 1});
    EXPECT_EQ(s.out.narrowed, 0);
    EXPECT_TRUE(s.out.errors.empty());
    EXPECT_EQ(s.hits, Expected(entries, text, false)) << text;
  }
}

// Where letter case counts, the lists of names as written narrow a piece whose lowered form is in
// every block. An index written before those lists existed (no flag for them) reads the whole file for
// it instead, and finds the same hits.
TEST(SearchShapes, LetterCaseNarrowsThroughTheNamesAsWritten) {
  TempDir dir;
  const std::string folder = dir.folder();
  IndexFileWriter w;
  ASSERT_FALSE(w.Open(folder + kRealName + ".dbt", folder + kRealName + ".prt"));
  w.FolderRecord(0, "/media/");
  std::vector<Entry> entries;
  for (int i = 0; i < 30000; ++i) {
    const std::string name = std::string(i % 1000 == 7 ? "CANON "
                                         : i % 3       ? "canon "
                                                       : "Canon ") +
                             std::to_string(i) + ".jpg";
    w.ItemRecord(0, name, 'a', i, 1000000000 + i);
    entries.push_back({"/media/", name, 'a', i, 1000000000 + i});
  }
  ASSERT_FALSE(w.Close());
  struct Case {
    const char* text;
    bool narrows_with_lists;
  };
  const Case cases[] = {{"*CANON*", true}, {"CANON*7.j?g", true}, {"*Canon*", false}, {"*canon*", false}};
  auto check = [&](bool lists) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (lists ? " with" : " without") + " the lists");
      const auto expected = Expected(entries, c.text, true);
      ASSERT_FALSE(expected.empty());
      const Searched s = Search(folder, c.text, true, {true, 1});
      EXPECT_TRUE(s.out.errors.empty());
      EXPECT_EQ(s.hits, expected);
      EXPECT_EQ(s.out.narrowed, lists && c.narrows_with_lists ? 1 : 0);
    }
  };
  check(true);

  const std::string dbn = folder + kRealName + std::string(kNameIndexExt);
  std::string bytes = testing::ReadFile(dbn);
  ASSERT_EQ(static_cast<unsigned char>(bytes[kNameIndexFlagsAt]) & kExactKeysListed, kExactKeysListed);
  bytes[kNameIndexFlagsAt] = static_cast<char>(bytes[kNameIndexFlagsAt] & ~kExactKeysListed);
  const size_t header_check = kNameIndexHeaderBytes - 8;
  const uint64_t sum = NameIndexCheck(bytes.data(), header_check);
  for (int i = 0; i < 8; ++i) bytes[header_check + i] = static_cast<char>(sum >> (8 * i));
  testing::WriteFile(dbn, bytes);
  check(false);
}

}  // namespace
}  // namespace quelstor
