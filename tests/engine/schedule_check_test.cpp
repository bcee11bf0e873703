// The schedule check: the due moment and its boundary, schedules that cannot work, the claim that keeps
// two processes from taking one database, and a scheduled run from check to next moment. The clock is a
// parameter everywhere; the run's own end time is bracketed by readings taken around it.
#include "indexing/schedule_check.h"
#include "shell/table_words.h"

#include <sys/stat.h>

#include "core/registry.h"
#include "core/unix_time.h"
#include "indexing/indexing_run.h"
#include "indexing/next_run.h"
#include "indexing_support.h"

namespace quelstor {
namespace {

using testing::FakeInventory;
using testing::TempDir;

int64_t At(int y, int mo, int d, int h, int mi, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  return TmToUnixSeconds(tm);
}

struct ScheduleFixture {
  TempDir home;
  AppFolders folders = AppFolders::FromProgramFolder(home.folder());
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  std::vector<TDatabaseEntry> rows;

  // A database due at `due` every `every` units of `unit`, unchecked; `include` is one folder.
  TDatabaseEntry& Add(const std::string& title, bool scheduled, int64_t due, const std::string& every = "1",
                      const std::string& unit = "1", const std::string& include = "/nonexistent-folder") {
    TDatabaseEntry e;
    e.Number = std::to_string(rows.size() + 1);
    e.NameDatabase = title;
    e.Include = include + std::string(kFieldSep);
    e.RealName = std::string(13, static_cast<char>('a' + rows.size()));
    e.ID = "<null>";
    e.TotalItems = e.SizeDatabase = "0";
    e.TimeIndex = "-";
    e.LastUpdate = "0";
    SetScheduled(e, scheduled, TableWords(texts));
    e.Every = every;
    e.TimeEvery = unit;
    e.StartDate = e.StartTime = std::to_string(due);
    rows.push_back(e);
    return rows.back();
  }
  void Save() { ASSERT_FALSE(WriteDataBases(folders.databases, rows)); }
  std::vector<TDatabaseEntry> Saved() {
    auto load = ReadDataBases(folders.databases, words);
    EXPECT_TRUE(load);
    return load ? load->rows : std::vector<TDatabaseEntry>{};
  }
  ino_t RegistryInode() {
    struct stat st {};
    ::stat((folders.databases + "Databases.ini").c_str(), &st);
    return st.st_ino;
  }
};

TEST(ScheduleCheck, DueMomentIsTheDateOfOneFieldAndTheTimeOfTheOther) {
  struct Case {
    const char *date, *time;
    std::optional<int64_t> due;
  } cases[] = {
      // The pickers' way: a date at any time of its day, a time on any day.
      {"1612087200" /* 2021-01-31 10:00 */, "45296" /* 1970-01-01 12:34:56 */, At(2021, 1, 31, 12, 34, 56)},
      {"1612137599" /* 23:59:59 */, "1612051200" /* 2021-01-31 00:00 */, At(2021, 1, 31, 0, 0)},
      // The run's way: one moment in both.
      {"1612087200", "1612087200", At(2021, 1, 31, 10, 0)},
      // Before 1970 the date still rounds down to its midnight.
      {"-1", "-1", -1},
      {"-86400", "3600", -86400 + 3600},
      {" 5", "5", std::nullopt},
      {"", "5", std::nullopt},
      {"5", "12:00", std::nullopt},
      {"9223372036854775807", "86399", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DueMoment(c.date, c.time), c.due) << c.date << " / " << c.time;
}

TEST(ScheduleCheck, DueOnlyStrictlyAfterTheMomentAndOnlyWithASchedule) {
  ScheduleFixture f;
  const int64_t due = At(2021, 6, 1, 18, 0);
  f.Add("scheduled", true, due);
  f.Add("not scheduled", false, due);
  f.rows[1].SheduledRun = "True";  // left over from an earlier check
  struct Case {
    int64_t now;
    std::vector<size_t> due_rows;
  } cases[] = {{due - 1, {}}, {due, {}}, {due + 1, {0}}, {due + 86400 * 400, {0}}};
  for (const auto& c : cases) {
    auto check = MarkDueDatabases(f.rows, c.now);
    EXPECT_EQ(check.due, c.due_rows) << "now = due " << c.now - due;
    EXPECT_EQ(f.rows[0].SheduledRun, c.due_rows.empty() ? "False" : "True");
    EXPECT_EQ(f.rows[1].SheduledRun, "False");
    EXPECT_TRUE(check.problems.empty());
  }
}

TEST(ScheduleCheck, AScheduleIsMarkedWhateverLanguageItsRowIsWordedIn) {
  ScheduleFixture f;
  f.Add("db", true, 100);
  f.Save();
  UiText spanish;
  spanish.Set("vCap4120", "Sí");
  spanish.Set("vCap4110", "No");
  // Rows loaded in another language carry its Yes and are due.
  auto claim = ClaimDueDatabases(f.folders.databases, 1000, TableWords(spanish, f.fmt));
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->rows.at(0).ScheduledText, "Sí");
  EXPECT_EQ(claim->due, std::vector<size_t>{0});
  // A row still worded in the language it was loaded in is due all the same: the schedule is the
  // row's code, not the word it shows.
  std::vector<TDatabaseEntry> stale = f.rows;
  ASSERT_EQ(stale.at(0).ScheduledText, "Yes");
  EXPECT_EQ(MarkDueDatabases(stale, 1000).due, std::vector<size_t>{0});
}

// A schedule that cannot move on after its run is never due (else it would run at every check), is
// named, and costs no write of the registry.
TEST(ScheduleCheck, ASchedulethatCannotWorkIsSkippedAndNamed) {
  struct Case {
    const char *date, *time, *every, *unit, *fault;
  } cases[] = {
      {"abc", "100", "1", "1", "StartDate \"abc\""},
      {"", "100", "1", "1", "StartDate \"\""},
      {"100", "1.5", "1", "1", "StartTime \"1.5\""},
      {"100", "100", "", "1", "Every \"\""},
      {"100", "100", "-1", "1", "Every \"-1\""},
      {"100", "100", "x", "1", "Every \"x\""},
      {"100", "100", "1", "4", "TimeEvery \"4\""},
      {"100", "100", "1", "", "TimeEvery \"\""},
      {"100", "100", "9223372036854775807", "0", "beyond the calendar"},
      {"9223372036854775807", "86399", "1", "1", "give no moment"},
  };
  for (const auto& c : cases) {
    ScheduleFixture f;
    TDatabaseEntry& row = f.Add("Broken", true, 0, c.every, c.unit);
    row.StartDate = c.date;
    row.StartTime = c.time;
    f.Save();
    const ino_t before = f.RegistryInode();
    auto claim = ClaimDueDatabases(f.folders.databases, At(2030, 1, 1, 0, 0), f.words);
    ASSERT_TRUE(claim);
    EXPECT_TRUE(claim->due.empty()) << c.fault;
    ASSERT_EQ(claim->problems.size(), 1u) << c.fault;
    EXPECT_NE(claim->problems[0].find("'Broken': "), std::string::npos) << claim->problems[0];
    EXPECT_NE(claim->problems[0].find(c.fault), std::string::npos) << claim->problems[0];
    EXPECT_EQ(f.RegistryInode(), before) << "nothing due, nothing written: " << c.fault;
  }
  EXPECT_EQ(NextScheduledMoment(1000, "-1", "1"), std::nullopt);
}

// The claim moves the due moment one interval past the check, on the calendar for months.
TEST(ScheduleCheck, TheClaimStepsMonthsOnTheCalendarAndExactLengthsOtherwise) {
  struct Case {
    int64_t now;
    const char *every, *unit;
    int64_t next;
  } cases[] = {
      {At(2021, 1, 31, 10, 30), "1", "3", At(2021, 2, 28, 10, 30)},
      {At(2024, 1, 31, 10, 30), "1", "3", At(2024, 2, 29, 10, 30)},
      {At(2021, 3, 31, 23, 59), "1", "3", At(2021, 4, 30, 23, 59)},
      {At(2021, 3, 31, 8, 0), "2", "3", At(2021, 5, 31, 8, 0)},
      {At(2021, 3, 27, 12, 0), "1", "2", At(2021, 3, 28, 12, 0)},  // across the clock change: a plain day
      {At(2021, 3, 27, 12, 0), "6", "1", At(2021, 3, 27, 18, 0)},
      {At(2021, 3, 27, 12, 0), "5", "0", At(2021, 3, 27, 12, 5)},
      {At(2021, 3, 27, 12, 0), "0", "1", At(2021, 3, 27, 12, 0)},
  };
  for (const auto& c : cases) {
    ScheduleFixture f;
    f.Add("db", true, c.now - 60, c.every, c.unit);
    f.Save();
    auto claim = ClaimDueDatabases(f.folders.databases, c.now, f.words);
    ASSERT_TRUE(claim);
    ASSERT_EQ(claim->due, std::vector<size_t>{0});
    EXPECT_EQ(claim->rows[0].SheduledRun, "True");
    const auto saved = f.Saved();
    EXPECT_EQ(saved[0].StartDate, std::to_string(c.next)) << c.every << " x unit " << c.unit;
    EXPECT_EQ(saved[0].StartTime, saved[0].StartDate);
  }
}

// Two processes checking at the same moment: the second finds the database already taken. With an
// interval of 0 the database is due again at the next check after the claim.
TEST(ScheduleCheck, ADueDatabaseIsClaimedOnceAndIntervalZeroIsDueAtTheNextCheck) {
  ScheduleFixture f;
  const int64_t now = At(2022, 5, 5, 5, 5);
  f.Add("hourly", true, now - 10);
  f.Add("always", true, now - 10, "0", "0");
  f.Add("not mine", true, now - 10);
  f.Save();
  auto mine = [](const TDatabaseEntry& r) { return r.NameDatabase != "not mine"; };
  auto first = ClaimDueDatabases(f.folders.databases, now, f.words, mine);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->due, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(first->rows[2].SheduledRun, "False");
  EXPECT_EQ(f.Saved()[2].StartDate, std::to_string(now - 10)) << "a refused row keeps its moment";

  auto second = ClaimDueDatabases(f.folders.databases, now, f.words, mine);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->due.empty());
  auto next_check = ClaimDueDatabases(f.folders.databases, now + 5, f.words, mine);
  ASSERT_TRUE(next_check);
  EXPECT_EQ(next_check->due, std::vector<size_t>{1});
}

TEST(ScheduleCheck, AnUnreadableRegistryIsAnErrorAndNoneIsNothingDue) {
  ScheduleFixture f;
  auto none = ClaimDueDatabases(f.folders.databases, 1000, f.words);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->due.empty() && none->rows.empty());
  std::filesystem::create_directories(f.folders.databases + "Databases.ini");  // a folder, not a file
  EXPECT_FALSE(ClaimDueDatabases(f.folders.databases, 1000, f.words));
}

// From the check to the run's results: the due database is indexed whatever its check mark, a checked
// database that is not due keeps "Queued", a due database on an absent disk gets its error, and each
// processed database is next due one interval after the end of its indexing.
TEST(ScheduleCheck, AScheduledRunIndexesExactlyTheDueDatabasesAndMovesTheirMoments) {
  ScheduleFixture f;
  testing::MakeTree(f.home.path() / "tree", {"a.txt", "sub/b.txt"});
  const std::string tree = f.home.folder() + "tree";
  const int64_t before = NowUnixSeconds();
  f.Add("due, unticked", true, before - 60, "1", "1", tree);
  TDatabaseEntry& ticked = f.Add("ticked, not due", true, before + 3600, "1", "1", tree);
  ticked.Checked = true;
  SetStatus(ticked, status_code::kQueued, TableWords(f.texts));
  f.Add("due, disk absent", true, before - 60, "2", "0", f.home.folder() + "unplugged");
  f.Save();

  auto claim = ClaimDueDatabases(f.folders.databases, before, f.words);
  ASSERT_TRUE(claim);
  ASSERT_EQ(claim->due, (std::vector<size_t>{0, 2}));
  FakeInventory inventory(std::vector<LogicalDisk>{{"/", std::string(kNullSerial)}});  // IDs are "<null>"
  IndexingRun run(f.folders, inventory, f.words);
  IndexRunOptions options;
  options.scheduled = true;
  IndexRunReport report = run.Run(claim->rows, options, {});
  const int64_t after = NowUnixSeconds();

  ASSERT_EQ(report.databases.size(), 2u);
  const auto saved = f.Saved();
  const auto& rows = claim->rows;
  EXPECT_EQ(rows[0].Status, "Scheduled Completed");
  EXPECT_EQ(rows[0].TypeStatus, "07");
  EXPECT_EQ(saved[0].TotalItems, "3");
  EXPECT_TRUE(std::filesystem::exists(f.folders.databases + rows[0].RealName + ".dbt"));
  EXPECT_EQ(rows[1].Status, "Queued");
  EXPECT_EQ(saved[1].TotalItems, "0");
  EXPECT_FALSE(std::filesystem::exists(f.folders.databases + rows[1].RealName + ".dbt"));
  EXPECT_EQ(saved[1].StartDate, std::to_string(before + 3600));
  EXPECT_EQ(rows[2].Status, "Error: Path not Found");

  const int64_t next0 = std::stoll(saved[0].StartDate), next2 = std::stoll(saved[2].StartDate);
  EXPECT_GE(next0, before + 3600);
  EXPECT_LE(next0, after + 3600);
  EXPECT_GE(next2, before + 120) << "the error still moves the next moment";
  EXPECT_LE(next2, after + 120);
  // Nothing is due right after the run; the failed one comes back after its interval.
  auto again = ClaimDueDatabases(f.folders.databases, after + 1, f.words);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->due.empty());
  again = ClaimDueDatabases(f.folders.databases, next2 + 1, f.words);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->due, std::vector<size_t>{2});
}

}  // namespace
}  // namespace quelstor
