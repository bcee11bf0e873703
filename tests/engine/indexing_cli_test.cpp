// qel new, edit and index end to end, in-process, on a temporary program folder.
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/display_format.h"
#include "core/registry.h"
#include "indexing_support.h"
#include "qel_support.h"

namespace quelstor {
namespace {

using testing::Qel;
using testing::QelRun;
using testing::RegistryRows;
using testing::TempDir;

TEST(QelNewEditIndex, NewThenIndexThenSearchableRegistry) {
  TempDir home;
  testing::MakeTree(home.path() / "tree", {"a.txt", "skip/b.txt", "keep/c.txt"});
  const std::string tree = home.folder() + "tree";
  auto made = Qel(home, {"new", "--title", " Photos ", "--include", tree, "", "--exclude", tree + "/skip"});
  ASSERT_EQ(made.rc, 0) << made.err;
  // The name printed by new is followed by a newline, which is cut off here. The next assertion
  // pins the output at 14 bytes, so the name itself has 13 characters.
  const std::string real_name = made.out.substr(0, made.out.size() - 1);
  ASSERT_EQ(made.out.size(), 14u) << made.out;
  auto rows = RegistryRows(home);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].Checked);
  EXPECT_EQ(rows[0].NameDatabase, "Photos");
  // A folder is stored with "[///]" after it. A single entry here shows that the empty argument
  // after the tree's path was dropped, just as the spaces around the title were.
  EXPECT_EQ(rows[0].Include, tree + "[///]");
  EXPECT_EQ(rows[0].Exclude, tree + "/skip[///]");
  // No schedule option was given, so these three are the values new fills in by itself.
  EXPECT_EQ(rows[0].TypeSheduled, "0");
  EXPECT_EQ(rows[0].Every, "12");
  EXPECT_EQ(rows[0].TimeEvery, "1");
  EXPECT_EQ(rows[0].RealName, real_name);

  auto indexed = Qel(home, {"index"});
  ASSERT_EQ(indexed.rc, 0) << indexed.err;
  // The duration is whatever the machine took: a duration text of at most a minute.
  const size_t last_tab = indexed.out.rfind('\t');
  // The three items are a.txt, the folder keep and keep/c.txt. The root folder is not counted, nor
  // is the excluded skip with what it holds.
  EXPECT_EQ(indexed.out.substr(0, last_tab + 1), "Photos\tCompleted\t3\t");
  // The 2 takes off the tab and the final newline. With "Photos\tCompleted\t3\t0.5s\n" the size is
  // 24 and the last tab is at 18, which leaves the 4 characters of "0.5s".
  const std::string took = indexed.out.substr(last_tab + 1, indexed.out.size() - last_tab - 2);
  EXPECT_EQ(indexed.out.back(), '\n');
  EXPECT_TRUE(took == "0.5s" || (ParseDuration(took) >= 1 && ParseDuration(took) <= 60)) << took;
  EXPECT_EQ(indexed.err, "") << "no progress line when stderr is not a terminal";
  auto idx = testing::ReadIndex(home.folder() + "databases/", real_name);
  EXPECT_EQ(idx.EntrySet(),
            (std::set<std::string>{tree + "/a.txt a", tree + "/keep f", tree + "/keep/c.txt a"}));
  EXPECT_EQ(RegistryRows(home)[0].TotalItems, "3");

  // On a terminal a progress line is drawn on stderr and wiped at the end; stdout stays the same.
  std::ostringstream out, err;
  ASSERT_EQ(cli::QelMain({"--home", home.folder(), "index"}, "/nonexistent/", out, err, true), 0);
  EXPECT_EQ(out.str(), indexed.out);
  EXPECT_NE(err.str().find(" Database: Photos"), std::string::npos) << err.str();
  // These four bytes return the cursor to the start of the line and erase it to its end, so
  // nothing of the progress text stays on the terminal.
  EXPECT_EQ(err.str().substr(err.str().size() - 4), "\r\033[K");
}

TEST(QelNewEditIndex, EditKeepsTheIdentityUnlessTheFoldersChange) {
  TempDir home;
  std::filesystem::create_directories(home.path() / "t");
  const std::string t = home.folder() + "t";
  ASSERT_EQ(Qel(home, {"new", "--title", "A", "--include", t, "--every", "2", "--unit", "month", "--start",
                       "2021-01-31 10:00:00"})
                .rc,
            0);
  auto before = RegistryRows(home)[0];
  EXPECT_EQ(before.TypeSheduled, "1");
  EXPECT_EQ(before.TimeEvery, "3");
  // The start time is read with no zone offset: 2021-01-31 10:00:00 taken as UTC is 1612087200,
  // whatever zone the machine is in.
  EXPECT_EQ(before.StartDate, "1612087200");
  before.ID = "<kept>";  // stands for an identity made on another day
  std::vector<TDatabaseEntry> rows{before};
  // The marker has to be in the registry on disk before edit runs, since it is looked for in the
  // rows read back afterwards. A false result means the write succeeded.
  ASSERT_FALSE(WriteDataBases(home.folder() + "databases/", rows));

  auto r = Qel(home, {"edit", "A", "--title", "B", "--no-schedule"});
  ASSERT_EQ(r.rc, 0) << r.err;
  auto after = RegistryRows(home)[0];
  EXPECT_EQ(after.NameDatabase, "B");
  EXPECT_EQ(after.TypeSheduled, "0");
  // Dropping the schedule clears only its switch; the interval set earlier stays stored.
  EXPECT_EQ(after.Every, "2");
  EXPECT_EQ(after.ID, "<kept>");
  EXPECT_EQ(after.RealName, before.RealName);

  // The title is now "B", but the generated name still finds the database. The new list replaces
  // the old one, and t + "/x" is accepted although no such folder was created.
  ASSERT_EQ(Qel(home, {"edit", before.RealName, "--include", t, t + "/x"}).rc, 0);
  after = RegistryRows(home)[0];
  EXPECT_EQ(after.Include, t + "[///]" + t + "/x[///]");
  EXPECT_NE(after.ID, "<kept>");
}

TEST(QelNewEditIndex, NamesErrorsAndExitStatus) {
  TempDir home;
  std::filesystem::create_directories(home.path() / "t");
  const std::string t = home.folder() + "t";
  auto first = Qel(home, {"new", "--title", "Same", "--include", t});
  auto second = Qel(home, {"new", "--title", "Same", "--include", t + "/gone"});
  auto third = Qel(home, {"new", "--title", "Other", "--include", t});
  ASSERT_EQ(first.rc + second.rc + third.rc, 0);

  // Two databases share this title, so index refuses to choose and prints both 13-character names,
  // either of which can be given instead.
  auto ambiguous = Qel(home, {"index", "Same"});
  EXPECT_EQ(ambiguous.rc, 2);
  EXPECT_NE(ambiguous.err.find(first.out.substr(0, 13)), std::string::npos) << ambiguous.err;
  EXPECT_NE(ambiguous.err.find(second.out.substr(0, 13)), std::string::npos) << ambiguous.err;
  EXPECT_EQ(Qel(home, {"index", "Nobody"}).rc, 2);

  // Only the named database; the path error gives exit status 1.
  auto named = Qel(home, {"index", second.out.substr(0, 13)});
  EXPECT_EQ(named.rc, 1);
  EXPECT_EQ(named.out, "Same\tError: Path not Found\t0\t-\n");
  // The first database has the same title, so a missing index file shows that neither the
  // ambiguous call nor the call by generated name touched it.
  EXPECT_FALSE(std::filesystem::exists(home.folder() + "databases/" + first.out.substr(0, 13) + ".dbt"));
  auto one = Qel(home, {"index", "Other"});
  EXPECT_EQ(one.rc, 0) << one.err;

  // Each of these is refused with status 2: no title, no folder, an unknown unit, a day that
  // February lacks, an interval that is not a plain number, and --include with nothing after it.
  EXPECT_EQ(Qel(home, {"new", "--include", t}).rc, 2);
  EXPECT_EQ(Qel(home, {"new", "--title", "X"}).rc, 2);
  EXPECT_EQ(Qel(home, {"new", "--title", "X", "--include", t, "--unit", "week"}).rc, 2);
  EXPECT_EQ(Qel(home, {"new", "--title", "X", "--include", t, "--start", "2021-02-30 00:00:00"}).rc, 2);
  EXPECT_EQ(Qel(home, {"new", "--title", "X", "--include", t, "--every", "1h"}).rc, 2);
  EXPECT_EQ(Qel(home, {"edit", "Other", "--include"}).rc, 2);
  EXPECT_EQ(RegistryRows(home).size(), 3u) << "refused commands add nothing";
  EXPECT_EQ(Qel(home, {"index", "--help"}).rc, 0);
}

}  // namespace
}  // namespace quelstor

namespace quelstor {
namespace {

// Meaningful only when not root; CI runs this suite once more as "nobody" (tests/CMakeLists.txt).
TEST(QelIndexPermissions, FoldersThatCannotBeListedAreNamedAfterTheRunUpToTenWithTheCount) {
  // Root can list a folder whatever its mode, so the test would prove nothing. With the variable
  // set, running as root is a failure, so a run meant to be unprivileged cannot pass by skipping.
  if (geteuid() == 0) {
    if (std::getenv("QUELSTOR_REQUIRE_UNPRIVILEGED")) FAIL() << "running as root";
    GTEST_SKIP() << "root lists every folder";
  }
  TempDir home;
  std::vector<std::string> lines{"a.txt"};
  for (int i = 0; i < 12; ++i) lines.push_back("locked" + std::to_string(i) + "/x.txt");
  testing::MakeTree(home.path() / "tree", lines);
  const std::string tree = home.folder() + "tree";
  // The modes are cleared only after the tree is built, because the files inside could not be
  // created in a locked folder.
  for (int i = 0; i < 12; ++i) chmod((tree + "/locked" + std::to_string(i)).c_str(), 0);
  ASSERT_EQ(Qel(home, {"new", "--title", "T", "--include", tree}).rc, 0);
  auto indexed = Qel(home, {"index"});
  EXPECT_EQ(indexed.rc, 0) << "the database is indexed, without those folders' contents";
  // The search starts at 2 to pass the tab after "T" at index 1 and stop at the one after
  // "Completed". The item count and duration are left out of the comparison.
  EXPECT_EQ(indexed.out.substr(0, indexed.out.find('\t', 2) + 1), "T\tCompleted\t");
  // Ten lines name a folder each and one gives the total, so two of the twelve locked folders go
  // unnamed. The next check looks only for the common start of the path and does not depend on
  // which ten are listed.
  EXPECT_EQ(std::count(indexed.err.begin(), indexed.err.end(), '\n'), 11) << indexed.err;
  EXPECT_NE(indexed.err.find("qel: T: cannot list " + tree + "/locked"), std::string::npos) << indexed.err;
  EXPECT_NE(indexed.err.find("qel: T: 12 folders could not be listed; their contents are not in the index\n"),
            std::string::npos)
      << indexed.err;
}

}  // namespace
}  // namespace quelstor
