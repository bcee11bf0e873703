// The indexing run: which rows it takes, the disk and path checks, the result recorded in a row, Stop,
// and errors that must not stop the run or damage the registry.
#include "indexing/indexing_run.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "core/display_format.h"
#include "core/registry.h"
#include "core/unix_time.h"
#include "indexing/next_run.h"
#include "indexing_support.h"
#include "shell/counter_texts.h"
#include "shell/table_words.h"

namespace quelstor {
namespace {

using testing::FakeInventory;
using testing::MakeTree;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// With this flag the run picks rows whose SheduledRun is "True" and ignores the check marks;
// without it, the checked rows are taken.
IndexRunOptions ScheduledRun() {
  IndexRunOptions o;
  o.scheduled = true;
  return o;
}

// Members are initialised in the order they are declared, so home must stay above folders, and
// texts and fmt above words. Each test builds its own fixture and with it a separate temporary
// program folder.
struct RunFixture {
  TempDir home;
  AppFolders folders = AppFolders::FromProgramFolder(home.folder());
  FakeInventory inventory;
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  std::vector<TDatabaseEntry> rows;

  // A checked row; `include` and `exclude` are folder lists without separators.
  TDatabaseEntry& Add(const std::string& real_name, const std::vector<std::string>& include,
                      const std::string& id = "<null>") {
    TDatabaseEntry e;
    e.Checked = true;
    e.Number = std::to_string(rows.size() + 1);
    e.NameDatabase = "db " + real_name;
    for (const auto& f : include) e.Include += f + std::string(kFieldSep);
    e.RealName = real_name;
    e.ID = id;
    // 7 items, 70 bytes, update time 1000 and next run 5 are marker values. A test that still
    // finds them after a run knows the field was left alone, and one that finds something else
    // knows it was rewritten.
    e.TotalItems = "7";
    e.SizeDatabase = "70";
    e.LastUpdate = "1000";
    // One unit of kind "2", which is a day, so a finished run moves the next start by 86400
    // seconds.
    e.Every = "1";
    e.TimeEvery = "2";
    e.StartDate = e.StartTime = "5";
    SetStatus(e, status_code::kQueued, TableWords(texts));
    rows.push_back(e);
    // The reference points into the vector and may dangle after the next Add, so callers use it at
    // once, within the same statement.
    return rows.back();
  }
  // The rows are the registry on disk first, as every process that runs an index finds them.
  IndexRunReport Run(const IndexRunOptions& options = {}, const IndexRunHooks& hooks = {}) {
    // The writer returns an error if it fails, so false means the registry was saved.
    EXPECT_FALSE(WriteDataBases(folders.databases, rows));
    IndexingRun run(folders, inventory, words);
    return run.Run(rows, options, hooks);
  }
  std::string Tree(const std::vector<std::string>& lines) {
    MakeTree(home.path() / "tree", lines);
    return home.folder() + "tree";
  }
};

TEST(IndexRun, RecordsTheResultInTheRowAndSavesTheRegistry) {
  RunFixture f;
  const std::string tree = f.Tree({"a.txt", "sub/b.txt"});
  f.Add("aaaaaaaaaaaaa", {tree});
  // Excluding "sub" drops the folder itself and b.txt inside it. Folders count as items, so the
  // total is 1 (a.txt) where the whole tree would give 3.
  f.rows[0].Exclude = tree + "/sub[///]";
  const int64_t before = NowUnixSeconds();
  auto report = f.Run();
  ASSERT_EQ(report.databases.size(), 1u);
  EXPECT_FALSE(report.databases[0].error);
  const TDatabaseEntry& row = f.rows[0];
  EXPECT_EQ(row.TypeStatus, "08");
  EXPECT_EQ(row.Status, "Completed");
  EXPECT_EQ(row.TotalItems, "1");
  EXPECT_EQ(row.Items, "1");
  // Whatever the machine took, as a duration text: below a second "0.5s", else whole seconds.
  EXPECT_TRUE(row.TimeIndex == "0.5s" ||
              (ParseDuration(row.TimeIndex) >= 1 && ParseDuration(row.TimeIndex) <= 60))
      << row.TimeIndex;
  // The recorded size covers both files of the pair, items and folders together.
  const int64_t size = static_cast<int64_t>(ReadFile(f.folders.databases + "aaaaaaaaaaaaa.dbt").size() +
                                            ReadFile(f.folders.databases + "aaaaaaaaaaaaa.prt").size());
  EXPECT_EQ(row.SizeDatabase, std::to_string(size));
  EXPECT_EQ(row.DatabaseSize, FormatSize(size, f.fmt));
  EXPECT_GE(ParseInt64(row.LastUpdate), before);
  EXPECT_EQ(row.LastUpdateText, FormatDateTime(ParseInt64(row.LastUpdate), f.fmt));
  // Next run: one day after the end of the indexing, in both fields.
  EXPECT_EQ(row.StartDate, row.StartTime);
  // The tolerance of two seconds covers the clock moving on between the two recorded moments.
  EXPECT_NEAR(ParseInt64(row.StartDate), ParseInt64(row.LastUpdate) + 86400, 2);
  // The registry on disk has the row and lists it for search.
  auto load = ReadDataBases(f.folders.databases, f.words);
  // Reads the files back instead of trusting the row in memory, which proves that the run saved
  // its result.
  ASSERT_TRUE(load);
  ASSERT_EQ(load->rows.size(), 1u);
  EXPECT_EQ(load->rows[0].TotalItems, "1");
  EXPECT_EQ(load->search_rows.size(), 1u);
}

TEST(IndexRun, DiskAndPathErrorsLeaveTheOldIndexUntouched) {
  RunFixture f;
  const std::string tree = f.Tree({"a.txt"});
  // The temporary tree lies under "/", so its real disk is ROOT-UUID. OTHER-UUID is mounted but
  // elsewhere, and GONE-UUID is not mounted at all.
  f.inventory.disks = {{"/", "ROOT-UUID"}, {"/media/other", "OTHER-UUID"}};
  // A missing folder gives "05" when its recorded disk is mounted elsewhere, but "06" when that
  // disk is mounted nowhere, since then nothing at the path belongs to another disk. With several
  // folders one mismatch is enough: "<ROOT-UUID><GONE-UUID>" fails although the first token is
  // right.
  struct Case {
    std::vector<std::string> include;
    std::string id;
    const char* status;
  } cases[] = {
      {{tree}, "<OTHER-UUID>", "05"},                // the recorded disk is present, elsewhere
      {{tree, tree}, "<ROOT-UUID>", "05"},           // fewer ID groups than folders
      {{tree + "/missing"}, "<ROOT-UUID>", "06"},    // the disk is right, the folder is gone
      {{tree + "/missing"}, "<OTHER-UUID>", "05"},   // both wrong: the disk error wins
      {{tree, ""}, "<ROOT-UUID><ROOT-UUID>", "06"},  // an empty folder entry
      {{tree}, "<GONE-UUID>", "05"},  // the recorded disk is mounted nowhere, another disk's files are there
      {{tree, tree}, "<ROOT-UUID><GONE-UUID>", "05"},
      {{tree + "/missing"}, "<GONE-UUID>", "06"},  // mounted nowhere, and nothing at the path
      {{tree}, "<ROOT-UUID>", "08"},
  };
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Gives each case its own 13-letter name, from thirteen "a" for the first to thirteen "i" for
    // the ninth, so the index files cannot collide.
    names.push_back(std::string(13, static_cast<char>('a' + i)));
    f.Add(names.back(), cases[i].include, cases[i].id);
    WriteFile(f.folders.databases + names.back() + ".dbt", "old items\r\n");
    WriteFile(f.folders.databases + names.back() + ".prt", "old folders\r\n");
  }
  // One run takes all the rows. The only good row is the last, so its "08" also shows that eight
  // errors before it do not end the run.
  auto report = f.Run();
  ASSERT_EQ(report.databases.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TDatabaseEntry& row = f.rows[i];
    EXPECT_EQ(row.TypeStatus, cases[i].status) << "case " << i;
    EXPECT_EQ(row.Status, f.texts.Text(StatusKey(cases[i].status))) << "case " << i;
    EXPECT_NE(row.StartDate, "5") << "the next run moves after an error too, case " << i;
    // The successful row has its files and counts replaced, so the checks for untouched data below
    // apply only to the failed ones.
    if (std::string(cases[i].status) == "08") continue;
    EXPECT_EQ(ReadFile(f.folders.databases + names[i] + ".dbt"), "old items\r\n") << "case " << i;
    EXPECT_EQ(ReadFile(f.folders.databases + names[i] + ".prt"), "old folders\r\n") << "case " << i;
    EXPECT_EQ(row.TotalItems, "7");
    EXPECT_EQ(row.LastUpdate, "1000");
  }
}

TEST(IndexRun, AFolderOnNoListedDiskIsOnlyCheckedForExistence) {
  RunFixture f;
  // "/" is missing from this list, so no listed mount holds the tree. The recorded disk X is
  // mounted elsewhere, which would be "05" if the folder's own disk were known; here the existing
  // folder is enough for "08".
  f.inventory.disks = {{"/somewhere/else", "X"}};
  f.Add("aaaaaaaaaaaaa", {f.Tree({"a.txt"})}, "<X>");
  f.Run();
  EXPECT_EQ(f.rows[0].TypeStatus, "08");
}

// An empty folder list is a success, not an error: the item file is written with its header line
// alone, the folder file is empty, and the count goes from the marker 7 to 0.
TEST(IndexRun, NoIncludedFolderGivesAnEmptyIndex) {
  RunFixture f;
  f.Add("aaaaaaaaaaaaa", {});
  f.Run();
  EXPECT_EQ(ReadFile(f.folders.databases + "aaaaaaaaaaaaa.dbt"), ";Databases - NOT EDIT - v.2020\r\n");
  EXPECT_EQ(ReadFile(f.folders.databases + "aaaaaaaaaaaaa.prt"), "");
  EXPECT_EQ(f.rows[0].TotalItems, "0");
  EXPECT_EQ(f.rows[0].TypeStatus, "08");
}

TEST(IndexRun, ScheduledRunTakesTheDueRowsWhateverTheirCheckMarks) {
  RunFixture f;
  const std::string tree = f.Tree({"a.txt"});
  f.Add("aaaaaaaaaaaaa", {tree}).SheduledRun = "True";
  // Must come before the second Add, while back() is still the first row.
  f.rows.back().Checked = false;
  f.Add("bbbbbbbbbbbbb", {tree}).SheduledRun = "False";  // checked, not due
  auto report = f.Run(ScheduledRun());
  ASSERT_EQ(report.databases.size(), 1u);
  // A completed scheduled run has its own code, "07", where a run over checked rows gives "08".
  EXPECT_EQ(f.rows[0].TypeStatus, "07");
  EXPECT_EQ(f.rows[0].Status, "Scheduled Completed");
  EXPECT_EQ(f.rows[1].TypeStatus, "01");
  EXPECT_FALSE(std::filesystem::exists(f.folders.databases + "bbbbbbbbbbbbb.dbt"));
}

// Stop keeps the previous pair of the database in progress, whole, with its counts, and says
// "Stopped"; a database that had no index yet keeps what the walk found. No temporary file remains.
TEST(IndexRun, StopKeepsThePreviousIndexAndSkipsTheRest) {
  for (bool had_index : {true, false}) {
    SCOPED_TRACE(had_index ? "with an earlier index" : "never indexed");
    RunFixture f;
    const std::string tree = f.Tree({"1/a.txt", "1/2/b.txt", "1/2/3/c.txt", "1/2/3/4/d.txt"});
    f.Add("aaaaaaaaaaaaa", {tree}).SheduledRun = "True";
    // Both rows are due, so if the second stays untouched it is because of the stop and not
    // because it was not selected.
    f.Add("bbbbbbbbbbbbb", {tree}).SheduledRun = "True";
    // This old index lists one item while the row says 7. Finding 7 after the stop therefore shows
    // that the row was left alone and not recounted from the files.
    const std::string old_items = ";Databases - NOT EDIT - v.2020\r\n0[///]old.txt[///]a[///]1[///]2\r\n";
    const std::string old_folders = "0[///]/old/\r\n";
    if (had_index) {
      WriteFile(f.folders.databases + "aaaaaaaaaaaaa.dbt", old_items);
      WriteFile(f.folders.databases + "aaaaaaaaaaaaa.prt", old_folders);
    }
    int pumps = 0;
    bool stop = false;
    // Built here and not through the fixture's Run, because the hook has to ask this very object
    // for its current name while it works. The registry must then be written by hand before the
    // run starts.
    IndexingRun run(f.folders, f.inventory, f.words);
    std::vector<std::string> seen_names;
    IndexRunHooks hooks;
    hooks.pump = [&] {
      seen_names.push_back(run.CurrentIndexName());
      // Pump 1 comes before the database, 2 at tree/, 3 at 1/, 4 at 2/: stop there.
      if (++pumps == 4) stop = true;
    };
    hooks.stop_requested = [&] { return stop; };
    ASSERT_FALSE(WriteDataBases(f.folders.databases, f.rows));
    auto report = run.Run(f.rows, ScheduledRun(), hooks);
    EXPECT_TRUE(report.stopped);
    ASSERT_EQ(report.databases.size(), 1u);
    EXPECT_EQ(f.rows[0].TypeStatus, "03");
    EXPECT_EQ(f.rows[0].Status, "Stopped");
    if (had_index) {
      EXPECT_EQ(ReadFile(f.folders.databases + "aaaaaaaaaaaaa.dbt"), old_items);
      EXPECT_EQ(ReadFile(f.folders.databases + "aaaaaaaaaaaaa.prt"), old_folders);
      EXPECT_EQ(f.rows[0].TotalItems, "7");
      EXPECT_EQ(f.rows[0].LastUpdate, "1000");
    } else {
      auto idx = testing::ReadIndex(f.folders.databases, "aaaaaaaaaaaaa");
      // The stop comes on entering 1/2, before its contents are read. By then the walk has
      // recorded 1, 1/a.txt and 1/2 itself, hence three items and no b.txt.
      EXPECT_EQ(idx.EntrySet(), (std::set<std::string>{tree + "/1 f", tree + "/1/a.txt a", tree + "/1/2 f"}));
      EXPECT_EQ(f.rows[0].TotalItems, "3");
    }
    auto saved = ReadDataBases(f.folders.databases, f.words);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->rows[0].TotalItems, had_index ? "7" : "3") << "the registry agrees with the pair";
    EXPECT_EQ(f.rows[1].TypeStatus, "01") << "the remaining rows keep their status";
    EXPECT_FALSE(std::filesystem::exists(f.folders.databases + "bbbbbbbbbbbbb.dbt"));
    // The name is empty at the first pump because no database is open yet, then it stays the same
    // for the three folders entered. The second database does not appear, and the name is cleared
    // again once the run returns.
    EXPECT_EQ(seen_names, (std::vector<std::string>{"", "aaaaaaaaaaaaa", "aaaaaaaaaaaaa", "aaaaaaaaaaaaa"}));
    EXPECT_TRUE(run.CurrentIndexName().empty());
    EXPECT_FALSE(run.Running());
    // New files carry ".tmp-" in their names until they take their final place, so a leftover
    // would mean that the stopped run did not clean up.
    for (auto& e : std::filesystem::directory_iterator(f.folders.databases))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }
}

TEST(IndexRun, ProgressShowsTheCountersDuringTheWalk) {
  RunFixture f;
  const std::string tree = f.Tree({"x/a.txt", "x/y/b.txt"});
  f.Add("aaaaaaaaaaaaa", {tree});
  IndexingRun run(f.folders, f.inventory, f.words);
  std::vector<IndexProgress> ticks;
  IndexRunHooks hooks;
  // The run is synchronous, so its state in mid-walk can be seen only from inside this hook. Each
  // call stores a copy for the checks below.
  hooks.pump = [&] { ticks.push_back(run.Progress()); };
  run.Run(f.rows, {}, hooks);
  ASSERT_EQ(ticks.size(), 4u);  // before the database, then tree/, x/, y/
  EXPECT_EQ(ticks.front().database_title, "db aaaaaaaaaaaaa");
  EXPECT_EQ(ticks.front().items, 0);
  EXPECT_LT(ticks.front().elapsed_ms, 60000);
  EXPECT_TRUE(ticks.back().running);
  EXPECT_EQ(ticks.back().database_title, "db aaaaaaaaaaaaa");
  // The last tick comes on entering x/y, so y is already counted but b.txt is not.
  EXPECT_EQ(ticks.back().items, 3);  // x, a.txt, y
  EXPECT_EQ(ticks.back().current_item, tree + "/x/y");
  EXPECT_EQ(ticks.back().working_status, "09");
  auto captions = PanelCaptionsOf(ticks.back(), f.words);
  EXPECT_EQ(captions.indexed, " Indexed: 3");
  EXPECT_EQ(captions.database, " Database: db aaaaaaaaaaaaa");
  EXPECT_EQ(captions.item, " Item: " + tree + "/x/y");
  // Checks only how the caption begins, since the elapsed time after it varies from run to run.
  EXPECT_EQ(captions.time.rfind(" Time: ", 0), 0u);
  EXPECT_FALSE(run.Progress().running);
}

TEST(IndexRun, AnIndexFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  RunFixture f;
  const std::string tree = f.Tree({"a.txt"});
  std::vector<std::string> many;
  // The names are 32 to 34 characters long, 10090 bytes for all 300 before separators and other
  // fields, so the item file is sure to pass the limit of 8000 bytes set below.
  for (int i = 0; i < 300; ++i)
    many.push_back("big/some-rather-long-file-name-" + std::to_string(i) + ".txt");
  MakeTree(f.home.path() / "big", many);
  f.Add("aaaaaaaaaaaaa", {tree});                     // its folder file is a folder: cannot be replaced
  f.Add("bbbbbbbbbbbbb", {f.home.folder() + "big"});  // its item file outgrows the size limit
  f.Add("ccccccccccccc", {tree});
  // Joined to the databases folder, this name would put the files one level up, in the home
  // folder. The row must be refused with an error and no file may appear there.
  f.Add("../escape", {tree});
  WriteFile(f.folders.databases + "aaaaaaaaaaaaa.dbt", "old items\r\n");
  std::filesystem::create_directories(f.folders.databases + "aaaaaaaaaaaaa.prt");
  WriteFile(f.folders.databases + "bbbbbbbbbbbbb.dbt", "old b items\r\n");
  WriteFile(f.folders.databases + "bbbbbbbbbbbbb.prt", "old b folders\r\n");

  // A file-size limit makes a write fail half-way, as a full disk would (root included).
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with a "too large" error that the run can report.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without privileges.
  small.rlim_cur = 8000;
  setrlimit(RLIMIT_FSIZE, &small);
  auto report = f.Run();
  // Restored before the first assertion: a failed ASSERT leaves the test at once, and the limit
  // would then also hit the tests that follow in this process.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  ASSERT_EQ(report.databases.size(), 4u);
  ASSERT_TRUE(report.databases[0].error);
  EXPECT_NE(report.databases[0].error->message.find(f.folders.databases + "aaaaaaaaaaaaa.prt"),
            std::string::npos)
      << report.databases[0].error->message;
  // The folder file is the one that cannot be replaced, yet the item file must stay old as well. A
  // new half beside an old half would no longer match.
  EXPECT_EQ(ReadFile(f.folders.databases + "aaaaaaaaaaaaa.dbt"), "old items\r\n") << "nothing replaced";
  EXPECT_EQ(f.rows[0].TotalItems, "7");
  ASSERT_TRUE(report.databases[1].error);
  EXPECT_NE(report.databases[1].error->message.find("too large"), std::string::npos)
      << report.databases[1].error->message;
  EXPECT_EQ(ReadFile(f.folders.databases + "bbbbbbbbbbbbb.dbt"), "old b items\r\n") << "the old pair stays";
  EXPECT_EQ(ReadFile(f.folders.databases + "bbbbbbbbbbbbb.prt"), "old b folders\r\n");
  EXPECT_EQ(f.rows[1].TotalItems, "7") << "and so do its counts";
  // The third row completes after two failures, under the same size limit, because its files are
  // small.
  EXPECT_EQ(f.rows[2].TypeStatus, "08");
  EXPECT_TRUE(report.registry_errors.empty());
  EXPECT_FALSE(std::filesystem::exists(f.home.folder() + "escape.dbt"));
  EXPECT_TRUE(report.databases[3].error) << "a RealName that would leave the databases folder";
  auto load = ReadDataBases(f.folders.databases, f.words);
  ASSERT_TRUE(load);
  // Failed rows stay in the saved registry, the refused name included; only the row that was
  // indexed has a new count.
  ASSERT_EQ(load->rows.size(), 4u);
  EXPECT_EQ(load->rows[1].TotalItems, "7");
  EXPECT_EQ(load->rows[2].TotalItems, "1");
  for (auto& e : std::filesystem::directory_iterator(f.folders.databases))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// Unit "0" is minutes, "1" hours, "2" days and "3" months. Months keep the time of day and fall
// back to the last day of a shorter month: 31 January plus 1 gives 28 February in 2021 and 29
// February in 2024, and plus 13 gives 28 February 2022.
TEST(NextRun, MinutesHoursDaysExactMonthsOnTheCalendar) {
  auto at = [](int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so the readable arguments are shifted
    // here.
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi;
    return TmToUnixSeconds(tm);
  };
  struct Case {
    int64_t now;
    const char *every, *unit;
    std::optional<int64_t> next;
  } cases[] = {
      {at(2021, 1, 31, 10, 30), "1", "3", at(2021, 2, 28, 10, 30)},
      {at(2024, 1, 31, 10, 30), "1", "3", at(2024, 2, 29, 10, 30)},
      {at(2021, 3, 31, 23, 59), "1", "3", at(2021, 4, 30, 23, 59)},
      {at(2021, 12, 15, 8, 0), "1", "3", at(2022, 1, 15, 8, 0)},
      {at(2021, 1, 31, 0, 0), "13", "3", at(2022, 2, 28, 0, 0)},
      {at(2021, 3, 27, 12, 0), "1", "2", at(2021, 3, 28, 12, 0)},  // across the clock change: a day
      {at(2021, 3, 27, 12, 0), "90", "0", at(2021, 3, 27, 13, 30)},
      {at(2021, 3, 27, 12, 0), "12", "1", at(2021, 3, 28, 0, 0)},
      {at(2021, 3, 27, 12, 0), "0", "1", at(2021, 3, 27, 12, 0)},
      {at(2021, 3, 27, 12, 0), "", "1", std::nullopt},
      {at(2021, 3, 27, 12, 0), "x", "1", std::nullopt},
      {at(2021, 3, 27, 12, 0), "1", "4", std::nullopt},
      {at(2021, 3, 27, 12, 0), "1", "", std::nullopt},
      {at(2021, 3, 27, 12, 0), "9223372036854775807", "2", std::nullopt},
  };
  // Zero units give the same moment back. An empty or non-numeric count, an empty or unknown unit,
  // and a count whose seconds do not fit in 64 bits give no moment at all, not a wrong one.
  for (const auto& c : cases)
    EXPECT_EQ(NextScheduledMoment(c.now, c.every, c.unit), c.next) << c.every << " x unit " << c.unit;
}

}  // namespace
}  // namespace quelstor
