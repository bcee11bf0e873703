/*
 * Checks what `qel list` prints, and with which exit status, for registries held in temporary home
 * folders. Each test fills its own home first, by copying a fixture registry, by running `qel new`
 * or by writing rows directly, except the one that needs it empty. It then runs the command
 * through the Qel helper and inspects the captured rc, out and err. Tests share no home, but
 * inside the status test the order of the runs matters, since each `qel index` changes what the
 * next listing shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/registry.h"
#include "indexing_support.h"
#include "qel_support.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::Qel;
using testing::QelRun;
TEST(QelList, TsvGivesTheCheckStateAndThe24Fields) {
  testing::TempDir home;
  testing::WriteFile(home.path() / "databases" / "Databases.ini",
                     testing::ReadFile(QUELSTOR_FIXTURES "/registry/Databases.ini"));
  auto r = Qel(home.folder(), {"list", "--format", "tsv"});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  // Two databases give two rows, so tsv has no header line and rows[0] is already the first
  // database.
  ASSERT_EQ(rows.size(), 2u);
  // The check state plus 24 fields make 25 columns, hence 24 separating tabs.
  EXPECT_EQ(std::count(rows[0].begin(), rows[0].end(), '\t'), 24);
  // rfind with position 0 can match only at the start of the string, so this is a prefix test.
  EXPECT_EQ(rows[0].rfind("True\t1\tQueued\tPhotos 2019\t", 0), 0u) << rows[0];
  // The unchecked database has an empty Status, which leaves two tabs in a row before its title.
  EXPECT_EQ(rows[1].rfind("False\t2\t\tM\xC3\xBAsica\t", 0), 0u) << rows[1];
}

TEST(QelList, TableShowsTheGridColumnsAligned) {
  testing::TempDir home;
  testing::WriteFile(home.path() / "databases" / "Databases.ini",
                     testing::ReadFile(QUELSTOR_FIXTURES "/registry/Databases.ini"));
  auto r = Qel(home.folder(), {"list"});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::istringstream lines(r.out);
  std::string header, first, second;
  std::getline(lines, header), std::getline(lines, first), std::getline(lines, second);
  EXPECT_NE(header.find("Database"), std::string::npos);
  EXPECT_NE(header.find("ID <Disk>"), std::string::npos);
  EXPECT_NE(first.find("Photos 2019"), std::string::npos);
  // "Database" starts at the same character in every line (Música has a two-byte letter).
  auto col = [](const std::string& s, const std::string& what) {
    size_t bytes = s.find(what), chars = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "Música" is 7
    // bytes but 6 characters.
    for (size_t i = 0; i < bytes; ++i) chars += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return chars;
  };
  EXPECT_EQ(col(header, "Included Folder"), col(first, "/media/disk/photos;"));
  EXPECT_EQ(col(header, "Included Folder"), col(second, "/srv/m"));
}

// The Status column is how the last run of a database ended, whichever process ran it: qel index here,
// read back by a later qel list as by the window. "Queued" stays on a checked database never run.
TEST(QelList, StatusIsTheOutcomeOfTheLastRunWhoeverRanIt) {
  testing::TempDir home;
  testing::MakeTree(home.path() / "tree", {"a.txt", "b/c.txt"});
  const std::string tree = home.folder() + "tree";
  auto made = Qel(home, {"new", "--title", "Docs", "--include", tree});
  ASSERT_EQ(made.rc, 0) << made.err;
  auto status = [&] {
    auto r = Qel(home, {"list", "--format", "tsv"});
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
    // this lambda returns a string.
    EXPECT_EQ(r.rc, 0) << r.err;
    // For "True\t1\tQueued\t" the inner find gives 4 and the outer one 6; the next tab is at 13,
    // so substr(7, 6) yields "Queued".
    const size_t a = r.out.find('\t', r.out.find('\t') + 1);  // after the check state and Number
    return r.out.substr(a + 1, r.out.find('\t', a + 1) - a - 1);
  };
  EXPECT_EQ(status(), "Queued");
  ASSERT_EQ(Qel(home, {"index"}).rc, 0);
  EXPECT_EQ(status(), "Completed");
  auto table = Qel(home, {"list"});
  EXPECT_NE(table.out.find("Completed"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("Queued"), std::string::npos) << table.out;

  // Moving the tree away makes the included path missing, so the next run ends in an error without
  // touching the rows stored earlier.
  std::filesystem::rename(tree, tree + ".away");
  Qel(home, {"index"});
  EXPECT_EQ(status(), "Error: Path not Found");
  // The 3 items are a.txt, the folder b and b/c.txt, counted by the earlier successful run.
  EXPECT_EQ(testing::RegistryRows(home)[0].TotalItems, "3") << "the catalogue stays";
  std::filesystem::rename(tree + ".away", tree);
  ASSERT_EQ(Qel(home, {"index", "Docs"}).rc, 0);
  EXPECT_EQ(status(), "Completed");
}

// A schedule the check would skip in silence is named on stderr in both formats; stdout is what it
// would be without the note (the tsv contract stays byte for byte).
TEST(QelList, AScheduleThatCannotWorkIsNamedOnStderrOnly) {
  testing::TempDir home;
  std::vector<TDatabaseEntry> rows(3);
  const char* titles[] = {"Never", "Always", "Fine"};
  // Paired by index with the titles: an empty Every and "0" each earn a note, while "6" earns
  // none, so two lines are expected on stderr.
  const char* every[] = {"", "0", "6"};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].Number = std::to_string(i + 1);
    rows[i].NameDatabase = titles[i];
    rows[i].TypeSheduled = "1";
    rows[i].Every = every[i];
    rows[i].TimeEvery = "1";
    rows[i].StartDate = rows[i].StartTime = "1700000000";
    // Each row gets its own 13-letter RealName ("aaaaaaaaaaaaa", then all b, then all c).
    rows[i].RealName = std::string(13, static_cast<char>('a' + i));
  }
  // The returned status converts to true on failure, so ASSERT_FALSE means the registry was
  // written.
  ASSERT_FALSE(WriteDataBases(home.folder() + "databases/", rows));
  auto tsv = Qel(home.folder(), {"list", "--format", "tsv"});
  ASSERT_EQ(tsv.rc, 0) << tsv.err;
  EXPECT_EQ(std::count(tsv.out.begin(), tsv.out.end(), '\n'), 3);
  // The search is case-sensitive: the title "Never" belongs in stdout, while the lower-case word
  // would come from the note.
  EXPECT_EQ(tsv.out.find("never"), std::string::npos) << tsv.out;
  EXPECT_EQ(std::count(tsv.err.begin(), tsv.err.end(), '\n'), 2) << tsv.err;
  EXPECT_EQ(tsv.err.rfind("qel: 'Never': This schedule can never run: its Every \"\"", 0), 0u) << tsv.err;
  // The leading newline pins this note to the start of a later line, after the one for 'Never'.
  EXPECT_NE(tsv.err.find("\nqel: 'Always': This schedule runs again at every check"), std::string::npos)
      << tsv.err;
  auto table = Qel(home.folder(), {"list"});
  ASSERT_EQ(table.rc, 0);
  EXPECT_EQ(table.err, tsv.err);
  EXPECT_EQ(table.out.find("never"), std::string::npos) << table.out;
}

TEST(QelList, EmptyHomeAndBadUsage) {
  testing::TempDir home;
  auto r = Qel(home.folder(), {"list", "--format", "tsv"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "");
  // Checked right after the first listing, so it is that read which is shown to leave the home
  // untouched.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "databases")) << "reading creates no folder";
  EXPECT_EQ(Qel(home.folder(), {"list", "--format", "xml"}).rc, 2);
  EXPECT_EQ(Qel(home.folder(), {"frobnicate"}).rc, 2);
  auto help = Qel(home.folder(), {"list", "--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_NE(help.out.find("--format"), std::string::npos);
}

}  // namespace
}  // namespace quelstor
