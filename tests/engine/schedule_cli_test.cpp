// qel scheduled end to end, in-process, on a temporary program folder: the due databases and only they
// are indexed, one line each, and the exit status follows their results.
#include <sstream>

#include "core/registry.h"
#include "core/unix_time.h"
#include "indexing_support.h"
#include "qel_support.h"

namespace quelstor {
namespace {

using testing::Qel;
using testing::QelRun;
using testing::RegistryRows;
using testing::TempDir;

// Moves the schedule of database `title` so that it is due at `moment` (wall-clock Unix seconds).
void SetDue(const TempDir& home, const std::string& title, int64_t moment, const char* every = "6",
            const char* unit = "1") {
  auto rows = RegistryRows(home);
  for (auto& r : rows) {
    // Every row with this title is changed, and a title that matches none leaves the schedules as
    // they were.
    if (r.NameDatabase != title) continue;
    // Date and time come from separate fields, so giving both the same moment makes the due moment
    // exactly `moment`.
    r.StartDate = r.StartTime = std::to_string(moment);
    r.Every = every;
    r.TimeEvery = unit;
  }
  ASSERT_FALSE(WriteDataBases(home.folder() + "databases/", rows));
}

TEST(QelScheduled, IndexesTheDueDatabasesOnceAndPrintsALineForEach) {
  TempDir home;
  // Three items are indexed from this tree: a.txt, the folder b and b/c.txt, hence the 3 in the
  // output line and in TotalItems.
  testing::MakeTree(home.path() / "tree", {"a.txt", "b/c.txt"});
  const std::string tree = home.folder() + "tree";
  for (const char* title : {"Due", "Later", "Plain"}) {
    std::vector<std::string> args{"new", "--title", title, "--include", tree};
    if (std::string(title) != "Plain") args.insert(args.end(), {"--every", "6", "--unit", "hour"});
    ASSERT_EQ(Qel(home, args).rc, 0);
  }
  const int64_t now = NowUnixSeconds();
  SetDue(home, "Due", now - 3600);
  SetDue(home, "Later", now + 3600);
  // SetDue also gives this row a valid interval of 6 hours, so only the missing schedule keeps it
  // from running.
  SetDue(home, "Plain", now - 3600);  // due moment passed, but no schedule

  auto r = Qel(home, {"scheduled"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "Due\tScheduled Completed\t3\t0.5s\n");
  EXPECT_EQ(r.err, "");
  const auto rows = RegistryRows(home);
  EXPECT_EQ(rows[0].TotalItems, "3");
  // `now` was read before the run and the next moment counts from the end of indexing, so now +
  // 21600 is a lower bound, not an exact value.
  EXPECT_GE(std::stoll(rows[0].StartDate), now + 6 * 3600);
  EXPECT_EQ(rows[1].TotalItems, "0");
  EXPECT_EQ(rows[2].TotalItems, "0");

  auto again = Qel(home, {"scheduled"});
  EXPECT_EQ(again.rc, 0);
  EXPECT_EQ(again.out, "") << "nothing is due right after the run";
}

TEST(QelScheduled, AnErrorStatusGivesExitOneAndABrokenScheduleIsNamed) {
  TempDir home;
  ASSERT_EQ(Qel(home, {"new", "--title", "Unplugged", "--include", home.folder() + "gone", "--every", "1",
                       "--unit", "day"})
                .rc,
            0);
  ASSERT_EQ(Qel(home, {"new", "--title", "Broken", "--include", home.folder(), "--every", "1"}).rc, 0);
  SetDue(home, "Unplugged", NowUnixSeconds() - 10, "1", "2");
  // An empty Every leaves no interval to step by, so this row is never due: it gets a message on
  // the error stream and no result line.
  SetDue(home, "Broken", NowUnixSeconds() - 10, "", "1");
  auto r = Qel(home, {"scheduled"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "Unplugged\tError: Path not Found\t0\t-\n");
  EXPECT_NE(r.err.find("'Broken': its Every \"\""), std::string::npos) << r.err;
  // One day is 86400 seconds; the bound of 86000 leaves 400 seconds for the time that passes
  // between the end of the run and this clock reading.
  EXPECT_GT(std::stoll(RegistryRows(home)[0].StartDate), NowUnixSeconds() + 86000)
      << "moved on despite the error";
}

TEST(QelScheduled, UsageAndAMissingRegistry) {
  TempDir home;
  // No database has been created in this folder, so there is no registry, which counts as nothing
  // due.
  auto nothing = Qel(home, {"scheduled"});
  EXPECT_EQ(nothing.rc, 0);
  EXPECT_EQ(nothing.out + nothing.err, "");
  EXPECT_EQ(Qel(home, {"scheduled", "extra"}).rc, 2);
  auto help = Qel(home, {"scheduled", "--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_NE(help.out.find("Usage: qel scheduled"), std::string::npos);
}

}  // namespace
}  // namespace quelstor
