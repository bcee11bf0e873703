#include "search/search_run.h"
#include "shell/table_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "core/unix_time.h"
#include "search/index_reader.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

// The fixture databases, copied once into a temporary folder: a search takes the catalogue's lock in
// the folder it reads (Databases.lock), and no test writes into the source tree.
const std::string& Fixtures() {
  static const testing::TempDir copy;
  static const std::string folder = [] {
    std::filesystem::copy(QUELSTOR_FIXTURES "/search/databases", copy.path(),
                          std::filesystem::copy_options::recursive);
    return copy.folder();
  }();
  return folder;
}

TSearchDatabaseRow Row(const std::string& real_name, const std::string& title = "DB") {
  TSearchDatabaseRow r;
  r.Checked = true;
  r.RealName = real_name;
  r.NameDatabase = title;
  return r;
}

int64_t Day(int y, int m, int d) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  return TmToUnixSeconds(t);
}

struct Ran {
  SearchOutcome outcome;
  std::vector<TFoundFile> hits;
  std::vector<TSearchDatabaseRow> rows;
};

Ran Search(const SearchOptions& o, std::vector<TSearchDatabaseRow> rows,
           const std::string& folder = Fixtures(), const SearchControl& control = {}) {
  UiText texts;
  auto prepared = PrepareSearch(o);
  EXPECT_TRUE(prepared.ok()) << prepared.error().message;
  QueueSearchRows(rows, TableWords(texts));
  FoundFileList hits;
  Ran r;
  r.outcome = RunSearch(*prepared, rows, folder, TableWords(texts), control, hits);
  r.hits = std::move(hits.rows);
  r.rows = std::move(rows);
  return r;
}

std::vector<std::string> Names(const Ran& r) {
  std::vector<std::string> names;
  for (const auto& h : r.hits) names.push_back(h.Name);
  return names;
}

SearchOptions Text(const std::string& text) {
  SearchOptions o;
  o.text = text;
  return o;
}

TEST(SearchRun, HitsComeSortedByExtensionWithTheirCellTexts) {
  Ran r = Search(Text("*"), {Row("photosaaaaaaa", "Photos")});
  // Folders first, ".JPG" and ".jpg" level (file order kept), no extension last.
  EXPECT_EQ(Names(r), (std::vector<std::string>{"Canon", "Nikon", "IMG_0001.JPG", "IMG_0002.jpg",
                                                "DSC_0003.jpg", "link.jpg", "tab\tname.txt", "readme"}));
  EXPECT_EQ(r.outcome.found, 8);
  const TFoundFile& folder = r.hits[0];
  EXPECT_EQ(folder.Extension, " Folder");
  EXPECT_EQ(folder.ExtensionKey, " Folder");
  EXPECT_EQ(folder.SizeText, "0 Bytes");
  EXPECT_EQ(folder.Folder, "/media/disk/photos/");
  const TFoundFile& img = r.hits[2];
  EXPECT_EQ(img.Folder, "/media/disk/photos/Canon/");
  EXPECT_EQ(img.Extension, ".JPG");
  EXPECT_EQ(img.SizeBytes, "1024");
  EXPECT_EQ(img.SizeText, FormatSize(1024, DisplayFormat()));
  EXPECT_EQ(img.ModifiedText, FormatDateTime(1578000000, DisplayFormat()));
  EXPECT_EQ(img.ModifiedSeconds, "1578000000");
  EXPECT_EQ(img.Database, "Photos");
  EXPECT_EQ(img.TypeFile, "a");
  EXPECT_EQ(r.hits[7].ExtensionKey, ".~~~");
  EXPECT_EQ(r.rows[0].Status, "Finish");
  EXPECT_EQ(r.rows[0].TypeStatus, "04");
}

TEST(SearchRun, DateAndSizeFiltersSwapReversedBoundsAndIncludeBoth) {
  SearchOptions o = Text("*");
  o.date_filter = true;
  o.first_date = Day(2020, 1, 3) + 3600;  // only the day counts
  o.last_date = Day(2020, 1, 1);
  auto names = Names(Search(o, {Row("photosaaaaaaa")}));
  // IMG_0002 is 23:59:59 on the last day; DSC_0003 is 00:00:00 on the day after.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"Canon", "Nikon", "readme", "IMG_0001.JPG", "IMG_0002.jpg",
                                   "tab\tname.txt", "link.jpg"}));

  o = Text("*");
  o.size_filter = true;
  o.size_min_text = "1";  // 1 KB ...
  o.size_min_unit = 1;
  o.size_max_text = "";  // ... to 0 Bytes: an empty box counts as 0
  o.size_max_unit = 0;
  names = Names(Search(o, {Row("photosaaaaaaa")}));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"Canon", "Nikon", "readme", "IMG_0001.JPG", "tab\tname.txt", "link.jpg"}));
}

TEST(SearchRun, StartsOnlyWithATextAndATickedRow) {
  std::vector<TSearchDatabaseRow> rows{Row("a"), Row("b")};
  EXPECT_TRUE(SearchCanStart(" x ", rows));
  EXPECT_FALSE(SearchCanStart(" \t ", rows));
  rows[0].Checked = rows[1].Checked = false;
  EXPECT_FALSE(SearchCanStart("x", rows));
  EXPECT_FALSE(SearchCanStart("x", {}));
}

TEST(SearchRun, SizeTextThatIsNoIntegerIsTheUsersError) {
  const struct {
    const char* text;
    int unit;
  } bad[] = {{"12x", 1},        {"99999999999999999999", 0}, {"-", 1}, {"+5", 1}, {"8388608", 4},
             {"8589934592", 3}, {"9223372036854775807", 1}};
  for (const auto& b : bad) {
    SearchOptions o = Text("a");
    o.size_filter = true;
    o.size_min_text = b.text;
    o.size_min_unit = b.unit;
    auto prepared = PrepareSearch(o);
    ASSERT_FALSE(prepared.ok()) << b.text;
    EXPECT_EQ(prepared.error().message, "\"" + std::string(b.text) + "\" is an invalid integer");
  }
  // The largest bounds that fit are taken as they are.
  for (auto [text, unit] : {std::pair{"8388607", 4}, std::pair{"9223372036854775807", 0}}) {
    SearchOptions o = Text("a");
    o.size_filter = true;
    o.size_max_text = text;
    o.size_max_unit = unit;
    auto prepared = PrepareSearch(o);
    ASSERT_TRUE(prepared.ok()) << text;
    EXPECT_EQ(prepared->max_bytes, std::stoll(text) << (10 * unit));
  }
  SearchOptions o = Text("a");
  o.size_filter = true;
  o.size_min_text = "1";
  o.size_min_unit = 4;
  o.size_max_text = "3";
  o.size_max_unit = 2;
  auto prepared = PrepareSearch(o);
  ASSERT_TRUE(prepared.ok());
  EXPECT_EQ(prepared->min_bytes, 3 * 1024 * 1024);
  EXPECT_EQ(prepared->max_bytes, int64_t{1} << 40);
}

TEST(SearchRun, PathWordsOfTheMatchedGroupDecide) {
  EXPECT_EQ(Names(Search(Text("jpg <canon>"), {Row("photosaaaaaaa")})),
            (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.jpg"}));
  // Group 1 matches every .jpg by name first; its path word fails under Nikon, and group 2 is not asked.
  EXPECT_EQ(Names(Search(Text("*.jpg <Canon> // *.jpg <Nikon>"), {Row("photosaaaaaaa")})),
            (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.jpg"}));
  EXPECT_TRUE(Search(Text("*.txt <>"), {Row("photosaaaaaaa")}).hits.empty());
}

// Writes a database of `lines` files "f<i>.txt" in one folder.
void WriteNumberedDb(const std::filesystem::path& dir, const std::string& real_name, int lines) {
  std::string items = ";Databases - NOT EDIT - v.2020\r\n";
  for (int i = 0; i < lines; ++i) items += "0[///]f" + std::to_string(i) + ".txt[///]a[///]1[///]2\r\n";
  testing::WriteFile(dir / (real_name + ".dbt"), items);
  testing::WriteFile(dir / (real_name + ".prt"), "0[///]/d/\r\n");
}

// Writes the registry of `dir` listing these databases (RealNames), each with one item or more.
void Register(const testing::TempDir& dir, const std::vector<std::string>& real_names) {
  std::vector<TDatabaseEntry> rows;
  for (const auto& real_name : real_names) {
    TDatabaseEntry e;
    e.NameDatabase = "DB " + real_name;
    e.RealName = real_name;
    e.TotalItems = "1";
    rows.push_back(std::move(e));
  }
  ASSERT_FALSE(WriteDataBases(dir.folder(), rows).has_value());
}

TEST(SearchRun, StopCheckCountsLinesAcrossDatabases) {
  testing::TempDir dir;
  WriteNumberedDb(dir.path(), "aaaaaaaaaaaaa", 3000);
  WriteNumberedDb(dir.path(), "bbbbbbbbbbbbb", 3000);
  WriteNumberedDb(dir.path(), "ccccccccccccc", 3000);
  // "*" reads every line; "txt" jumps between occurrences of the literal: both must stop alike.
  for (const char* text : {"*", "txt"}) {
    int pumps = 0;
    SearchControl control;
    control.pump_interval_ms = 0;  // the line rule alone
    control.pump = [&] { ++pumps; };
    control.stop_requested = [] { return true; };
    Ran r = Search(Text(text), {Row("aaaaaaaaaaaaa"), Row("bbbbbbbbbbbbb"), Row("ccccccccccccc")},
                   dir.folder(), control);
    EXPECT_EQ(pumps, 1) << text;
    // The 5000th line is line 2000 of the second database; the check comes before it is read.
    EXPECT_EQ(r.outcome.found, 3000 + 1999) << text;
    EXPECT_TRUE(r.outcome.stopped);
    EXPECT_EQ(r.rows[0].TypeStatus, "04");
    EXPECT_EQ(r.rows[1].TypeStatus, "03");
    EXPECT_EQ(r.rows[1].Status, "Stopped");
    EXPECT_EQ(r.rows[2].TypeStatus, "01");  // not reached: still queued
    EXPECT_EQ(r.hits.size(), 4999u);
  }
  // Without a stop the pump runs at lines 5000 only (9000 lines in all), and the run ends normally.
  int pumps = 0;
  SearchControl control;
  control.pump_interval_ms = 0;
  control.pump = [&] { ++pumps; };
  Ran r = Search(Text("*"), {Row("aaaaaaaaaaaaa"), Row("bbbbbbbbbbbbb"), Row("ccccccccccccc")}, dir.folder(),
                 control);
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(r.outcome.found, 9000);
  EXPECT_FALSE(r.outcome.stopped);
}

TEST(SearchRun, ThePumpAlsoRunsByElapsedTimeSoAStopActsSoonWhateverALineCosts) {
  testing::TempDir dir;
  WriteNumberedDb(dir.path(), "aaaaaaaaaaaaa", 3000);
  for (const char* text : {"*", "txt"}) {
    // A clock that moves 30 ms at each reading: lines that cost that much each.
    int64_t now = 0;
    int pumps = 0;
    bool stop = false;
    SearchControl control;
    control.clock_ms = [&] { return now += 30; };
    control.pump = [&] { stop = ++pumps == 3; };
    control.stop_requested = [&] { return stop; };
    Ran r = Search(Text(text), {Row("aaaaaaaaaaaaa")}, dir.folder(), control);
    EXPECT_EQ(pumps, 3) << text;
    EXPECT_TRUE(r.outcome.stopped) << text;
    EXPECT_LE(r.outcome.found, 3 * 32 * 4) << text << ": stopped long before line 5000";
  }
}

TEST(SearchRun, SinkCanStopTheRun) {
  struct TwoOnly : FoundFileList {
    bool Found(TFoundFile&& hit) override {
      FoundFileList::Found(std::move(hit));
      return rows.size() < 2;
    }
  } sink;
  UiText texts;
  std::vector<TSearchDatabaseRow> rows{Row("photosaaaaaaa"), Row("musicbbbbbbbb")};
  QueueSearchRows(rows, TableWords(texts));
  auto out = RunSearch(*PrepareSearch(Text("*")), rows, Fixtures(), TableWords(texts), {}, sink);
  EXPECT_TRUE(out.stopped);
  EXPECT_EQ(sink.rows.size(), 2u);
  EXPECT_EQ(rows[0].TypeStatus, "03");
  EXPECT_EQ(rows[1].TypeStatus, "01");
}

TEST(SearchRun, SkipsTheDatabaseBeingIndexed) {
  testing::TempDir dir;
  WriteNumberedDb(dir.path(), "aaaaaaaaaaaaa", 100);
  WriteNumberedDb(dir.path(), "bbbbbbbbbbbbb", 7000);
  SearchControl control;
  control.pump_interval_ms = 0;  // the line rule alone
  std::string indexing = "aaaaaaaaaaaaa";
  control.current_index_name = [&] { return indexing; };
  // Indexing of the second database starts during the pump at line 5000: the run leaves it there.
  control.pump = [&] { indexing = "bbbbbbbbbbbbb"; };
  Ran r = Search(Text("*"), {Row("aaaaaaaaaaaaa"), Row("bbbbbbbbbbbbb")}, dir.folder(), control);
  EXPECT_EQ(r.rows[0].TypeStatus, "01");
  EXPECT_EQ(r.rows[1].TypeStatus, "04");
  EXPECT_EQ(r.outcome.found, 4999);
}

TEST(SearchRun, AMissingOrDamagedIndexGivesTheRowAnErrorNamingTheFileAndTheRunGoesOn) {
  const std::string head = ";Databases - NOT EDIT - v.2020\r\n";
  const std::string good_prt = "0[///]/d/\r\n1[///]/d/e/\r\n";
  const std::string good_dbt = head + "0[///]a.txt[///]a[///]1[///]2\r\n1[///]b.txt[///]a[///]1[///]2\r\n";
  struct Case {
    const char* what;
    std::string dbt, prt;            // "-" leaves the file out
    const char* file;                // the file the message names
    bool seen_by_any_search = true;  // false: only where the scan reads the lines concerned
  } cases[] = {
      {"no folder file", good_dbt, "-", ".prt"},
      {"no item file", "-", good_prt, ".dbt"},
      {"empty item file", "", good_prt, ".dbt"},
      {"item file cut mid-line", good_dbt.substr(0, good_dbt.size() - 5), good_prt, ".dbt"},
      {"item file cut after CR", good_dbt.substr(0, good_dbt.size() - 1), good_prt, ".dbt"},
      {"folder file cut to half", good_dbt, "0[///]/d/\r\n", ".dbt"},
      {"folder file emptied", good_dbt, "", ".dbt"},
      {"folder file cut mid-line", good_dbt, good_prt.substr(0, good_prt.size() - 3), ".prt"},
      {"folder numbers skip", good_dbt, "0[///]/d/\r\n2[///]/d/e/\r\n", ".prt"},
      {"folder numbers repeat", good_dbt, "0[///]/d/\r\n0[///]/d/e/\r\n", ".prt"},
      {"folder line without separator", good_dbt, "0[///]/d/\r\n1/d/e/\r\n", ".prt"},
      {"extra folder line damaged", good_dbt, good_prt + "3[///]/x/\r\n", ".prt"},
      {"item folder numbers go down",
       head + "1[///]b.txt[///]a[///]1[///]2\r\n0[///]a.txt[///]a[///]1[///]2\r\n", good_prt, ".dbt", false},
  };
  for (const auto& c : cases) {
    for (const char* text : {"*", "zzz"}) {  // every line read, or none of them looked at
      if (!c.seen_by_any_search && std::string(text) != "*") continue;
      testing::TempDir dir;
      Register(dir, {"damagedaaaaaa", "goodaaaaaaaaa"});  // still registered: not deleted meanwhile
      WriteNumberedDb(dir.path(), "goodaaaaaaaaa", 3);
      if (c.dbt != "-") testing::WriteFile(dir.path() / "damagedaaaaaa.dbt", c.dbt);
      if (c.prt != "-") testing::WriteFile(dir.path() / "damagedaaaaaa.prt", c.prt);
      Ran r = Search(Text(text), {Row("damagedaaaaaa"), Row("goodaaaaaaaaa")}, dir.folder());
      ASSERT_EQ(r.outcome.errors.size(), 1u) << c.what << " / " << text;
      EXPECT_EQ(r.outcome.errors[0].row_index, 0u) << c.what;
      EXPECT_NE(r.outcome.errors[0].message.find(std::string("damagedaaaaaa") + c.file), std::string::npos)
          << c.what << ": " << r.outcome.errors[0].message;
      EXPECT_EQ(r.rows[0].TypeStatus, "06") << c.what;
      EXPECT_EQ(r.rows[1].TypeStatus, "04") << c.what << ": the next database is searched";
    }
  }
}

// A database deleted after the caller took its rows (the window's grid, qel's registry read) has lost
// its files on purpose: it is skipped without a word, and every hit of the others is found. Missing
// files of a database the registry still holds are damage. The delete lands when the run turns to
// the second database, between the rows being taken and its pair being opened.
TEST(SearchRun, ADatabaseDeletedMeanwhileIsSkippedAndOneStillRegisteredIsAnError) {
  const std::vector<std::string> names{"aaaaaaaaaaaaa", "bbbbbbbbbbbbb", "ccccccccccccc"};
  const struct {
    const char* what;
    bool row_removed;
    std::vector<const char*> files_removed;
    bool gone;          // skipped: no error, status from before the run
    const char* named;  // the file the error names, when not gone
  } cases[] = {
      {"deleted: row and both files", true, {".prt", ".dbt"}, true, nullptr},
      {"deleted: row and item file (folder file not yet opened)", true, {".dbt"}, true, nullptr},
      {"deleted: row and folder file", true, {".prt"}, true, nullptr},
      {"registered, both files gone", false, {".prt", ".dbt"}, false, ".prt"},
      {"registered, item file gone", false, {".dbt"}, false, ".dbt"},
      {"registered, folder file gone", false, {".prt"}, false, ".prt"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    Register(dir, names);
    for (const auto& name : names) WriteNumberedDb(dir.path(), name, 10);
    SearchControl control;
    std::vector<std::string> seen;  // the rows, in the order their status changed
    control.row_changed = [&](size_t i) {
      // The third change is the second row going "Searching": its pair is opened next.
      seen.push_back(std::to_string(i));
      if (i != 1 || seen.size() != 3) return;
      if (c.row_removed) Register(dir, {names[0], names[2]});
      for (const char* ext : c.files_removed) std::filesystem::remove(dir.path() / (names[1] + ext));
    };
    Ran r = Search(Text("*"), {Row(names[0]), Row(names[1]), Row(names[2])}, dir.folder(), control);
    EXPECT_EQ(r.outcome.found, 20) << c.what << ": the other databases are searched whole";
    EXPECT_EQ(r.rows[0].TypeStatus, "04") << c.what;
    EXPECT_EQ(r.rows[2].TypeStatus, "04") << c.what;
    if (c.gone) {
      EXPECT_TRUE(r.outcome.errors.empty()) << c.what << ": " << r.outcome.errors[0].message;
      EXPECT_EQ(r.outcome.gone, std::vector<size_t>{1}) << c.what;
      EXPECT_EQ(r.rows[1].TypeStatus, "01") << c.what << ": not searched, not damaged: as queued";
      EXPECT_EQ(r.rows[1].Status, "Queued") << c.what;
    } else {
      ASSERT_EQ(r.outcome.errors.size(), 1u) << c.what;
      EXPECT_EQ(r.outcome.errors[0].row_index, 1u) << c.what;
      EXPECT_NE(r.outcome.errors[0].message.find(names[1] + c.named), std::string::npos)
          << c.what << ": " << r.outcome.errors[0].message;
      EXPECT_TRUE(r.outcome.gone.empty()) << c.what;
      EXPECT_EQ(r.rows[1].TypeStatus, "06") << c.what;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "0", "1", "1", "2", "2"})) << c.what;
  }
  // A row dropped from the registry with its files still in place is searched: only a file that
  // cannot be opened sends the run to the registry.
  testing::TempDir dir;
  Register(dir, {names[0]});
  for (const auto& name : names) WriteNumberedDb(dir.path(), name, 10);
  Ran r = Search(Text("*"), {Row(names[0]), Row(names[1]), Row(names[2])}, dir.folder());
  EXPECT_EQ(r.outcome.found, 30);
  EXPECT_TRUE(r.outcome.errors.empty() && r.outcome.gone.empty());
}

TEST(SearchRun, AWholeIndexWithFoldersThatHoldNothingIsNotDamage) {
  testing::TempDir dir;
  // Folder 1 holds only an excluded folder, folder 2 nothing at all (an included folder): records
  // without items are the writer's own doing.
  testing::WriteFile(dir.path() / "okaaaaaaaaaaa.prt", "0[///]/d/\r\n1[///]/d/e/\r\n2[///]/z/\r\n");
  testing::WriteFile(dir.path() / "okaaaaaaaaaaa.dbt",
                     ";Databases - NOT EDIT - v.2020\r\n0[///]a.txt[///]a[///]1[///]2\r\n");
  testing::WriteFile(dir.path() / "headeraaaaaaa.prt", "0[///]/empty/\r\n");
  testing::WriteFile(dir.path() / "headeraaaaaaa.dbt", ";Databases - NOT EDIT - v.2020\r\n");
  Ran r = Search(Text("*"), {Row("okaaaaaaaaaaa"), Row("headeraaaaaaa")}, dir.folder());
  EXPECT_TRUE(r.outcome.errors.empty());
  EXPECT_EQ(Names(r), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(r.rows[1].TypeStatus, "04");
}

TEST(SearchRun, ItemLinesWithoutTheRecordShapeAreCountedAndSkipped) {
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "badaaaaaaaaaa.prt", "0[///]/d/\r\n");
  testing::WriteFile(dir.path() / "badaaaaaaaaaa.dbt",
                     ";Databases - NOT EDIT - v.2020\r\ngarbage\r\n0[///]cut.txt\r\n"
                     "x[///]nonumber.txt[///]a[///]1[///]2\r\n0[///]typo.txt[///]ab[///]1[///]2\r\n"
                     "0[///]ok.txt[///]a[///]1[///]2\r\n");
  Ran r = Search(Text("*"), {Row("badaaaaaaaaaa")}, dir.folder());
  EXPECT_TRUE(r.outcome.errors.empty());
  EXPECT_EQ(Names(r), (std::vector<std::string>{"ok.txt"}));
  EXPECT_EQ(r.outcome.skipped_lines, 4);
}

TEST(FolderList, WalksForwardOnceAndJudgesEveryLine) {
  testing::TempDir dir;
  std::vector<std::string> paths;
  std::string prt;
  for (int i = 0; i < 3000; ++i) {
    paths.push_back("/f" + std::to_string(i) + "/" + (i == 1500 ? std::string(300000, 'x') + "/" : ""));
    prt += std::to_string(i) + "[///]" + paths.back() + "\r\n";
  }
  testing::WriteFile(dir.path() / "f.prt", prt);
  auto list = FolderList::Load((dir.path() / "f.prt").string());
  ASSERT_TRUE(list.ok());
  using A = FolderList::Answer;
  std::string_view got;
  for (int64_t n : {0, 0, 1, 1499, 1500, 1500, 1501, 2999}) {
    ASSERT_EQ(list->PathOf(n, got), A::kFound) << n;
    ASSERT_EQ(got, paths[static_cast<size_t>(n)]) << n;
  }
  EXPECT_EQ(list->PathOf(7, got), A::kBackwards) << "a question back is the item file's fault, not a re-read";
  EXPECT_EQ(list->PathOf(3000, got), A::kMissing);
  EXPECT_TRUE(list->Finish());
  EXPECT_FALSE(FolderList::Load((dir.path() / "missing.prt").string()).ok());

  testing::WriteFile(dir.path() / "g.prt", "0[///]/a/\r\n01[///]/b/\r\n");
  auto padded = FolderList::Load((dir.path() / "g.prt").string());
  EXPECT_EQ(padded->PathOf(0, got), A::kFound);
  EXPECT_FALSE(padded->Finish()) << "\"01\" is not how folder 1 is written";
  EXPECT_NE(padded->error().find("g.prt: line 2"), std::string::npos) << padded->error();
}

TEST(ItemBlockReader, GivesEveryLineOnceWhateverTheBlockSize) {
  testing::TempDir dir;
  std::string body;
  for (int i = 0; i < 200; ++i)
    body += std::string(static_cast<size_t>(i % 97), 'x') + std::to_string(i) + "\r\n";
  testing::WriteFile(dir.path() / "f.dbt", "header line\r\n" + body);
  for (size_t block : {64, 100, 4096}) {
    ItemBlockReader reader;
    ASSERT_FALSE(reader.Open((dir.path() / "f.dbt").string(), block).has_value());
    std::string all;
    std::string_view b;
    while (reader.Next(b) && !b.empty()) {
      ASSERT_EQ(b.back(), '\n') << block;
      all.append(b);
    }
    EXPECT_EQ(all, body) << block;
  }
}

}  // namespace
}  // namespace quelstor
