// Delete Database in the engine and through `qel delete`: which files go, the renumbered registry, the
// last database taking the registry with it, and names that fit no row or several.
#include "indexing/delete_database.h"
#include "shell/table_words.h"

#include <sstream>

#include "core/catalogue_lock.h"
#include "core/registry.h"
#include "indexing_support.h"
#include "qel_support.h"

namespace quelstor {
namespace {

using testing::Qel;
using testing::QelRun;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Members are built in the order they are declared: folders takes its paths from home, and words
// is made from texts and fmt. Moving one of them above what it depends on would build it from
// something not yet constructed.
struct DeleteFixture {
  TempDir home;
  AppFolders folders = AppFolders::FromProgramFolder(home.folder());
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};

  // Registers databases with these titles (RealName "aaaaaaaaaaaaa", "bbbbbbbbbbbbb", ...), each with
  // its .prt, .dbt and .dbp files, and a tree.txt.
  explicit DeleteFixture(const std::vector<std::string>& titles) {
    std::vector<TDatabaseEntry> rows;
    for (size_t i = 0; i < titles.size(); ++i) {
      TDatabaseEntry e;
      // Number counts from 1 while RealName(i) counts from 0, so the row numbered "2" owns the
      // files named "bbbbbbbbbbbbb".
      e.Number = std::to_string(i + 1);
      e.NameDatabase = titles[i];
      e.RealName = RealName(i);
      e.TotalItems = "1";
      rows.push_back(e);
      for (const auto& path : DatabaseFilePaths(folders.databases, e.RealName)) WriteFile(path, "x");
    }
    // The result tests true when writing failed, so a false here means that the registry is on
    // disk.
    EXPECT_FALSE(WriteDataBases(folders.databases, rows));
    // Present in each fixture so that a test can tell whether a deletion left it alone or took it
    // along.
    WriteFile(folders.databases + "tree.txt", "root\r\n");
  }
  // Thirteen times one letter: index 0 gives "aaaaaaaaaaaaa", index 2 "ccccccccccccc".
  static std::string RealName(size_t i) { return std::string(13, static_cast<char>('a' + i)); }
  // The name is appended as it stands, so an empty name asks about the databases folder itself.
  bool Has(const std::string& file) const { return std::filesystem::exists(folders.databases + file); }
  // One surviving file is enough for true. A false therefore proves that all four are gone, while
  // a true does not prove that the set is complete; tests that need that ask for each file by
  // name.
  bool HasFilesOf(size_t i) const {
    return Has(RealName(i) + ".prt") || Has(RealName(i) + ".dbt") || Has(RealName(i) + ".dbp") ||
           Has(RealName(i) + ".dbn");
  }
  // Reads the registry from disk again at each call. A failed read looks the same as a registry
  // without rows, so check the size before indexing into the result.
  std::vector<TDatabaseEntry> Saved() const {
    auto load = ReadDataBases(folders.databases, words);
    return load ? load->rows : std::vector<TDatabaseEntry>{};
  }
  // The row is chosen in a callback, on the rows that DeleteDatabase hands over, and not on a list
  // read beforehand. The hint is a row index that matters when several rows share the real name.
  Result<DeleteOutcome> Delete(const std::string& real_name, size_t hint = 0) {
    return DeleteDatabase(folders.databases, words, [&](const std::vector<TDatabaseEntry>& rows) {
      return FindByRealName(rows, real_name, hint);
    });
  }
};

TEST(DeleteDatabase, ADatabaseBeingIndexedIsRefusedAndKeepsItsRowAndFiles) {
  DeleteFixture f({"One", "Two"});
  // The slot stays in scope to the end of the test, so the lock is still held while Delete runs.
  // The next line checks both that the call worked and that the lock was obtained.
  auto slot = DatabaseLock::TryAcquire(f.folders.databases, DeleteFixture::RealName(1));
  ASSERT_TRUE(slot && slot->held());
  auto deleted = f.Delete(DeleteFixture::RealName(1));
  ASSERT_FALSE(deleted);
  EXPECT_NE(deleted.error().message.find("being indexed"), std::string::npos) << deleted.error().message;
  EXPECT_TRUE(f.Has(f.RealName(1) + ".dbt") && f.Has(f.RealName(1) + ".prt"));
  EXPECT_EQ(f.Saved().size(), 2u);
}

TEST(DeleteDatabase, TheMiddleOfThreeGoesWithItsFilesAndTheRestAreRenumbered) {
  DeleteFixture f({"One", "Two", "Three"});
  auto deleted = f.Delete(DeleteFixture::RealName(1));
  ASSERT_TRUE(deleted) << deleted.error().message;
  EXPECT_EQ(deleted->removed.NameDatabase, "Two");
  EXPECT_FALSE(deleted->last);
  // No entry here means that no file removal was reported as failed.
  EXPECT_TRUE(deleted->files_left.empty());
  EXPECT_FALSE(f.HasFilesOf(1));
  EXPECT_TRUE(f.Has(f.RealName(0) + ".dbt") && f.Has(f.RealName(0) + ".prt") &&
              f.Has(f.RealName(0) + ".dbp"));
  EXPECT_TRUE(f.Has(f.RealName(2) + ".dbt") && f.Has(f.RealName(2) + ".prt") &&
              f.Has(f.RealName(2) + ".dbp"));
  EXPECT_TRUE(f.Has("tree.txt"));

  // Read as raw bytes, since the line breaks matter: with "\r\n" on both sides the count has to
  // fill its whole line, and 2 cannot match the start of 20.
  const std::string registry = ReadFile(f.folders.databases + "Databases.ini");
  EXPECT_NE(registry.find("\r\nNumberDatabases:2\r\n"), std::string::npos);
  const auto saved = f.Saved();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].NameDatabase, "One");
  EXPECT_EQ(saved[1].NameDatabase, "Three");
  // The outcome carries the remaining rows too, already renumbered: "Three" was registered as
  // number 3 and comes back as 2.
  ASSERT_EQ(deleted->rows.size(), 2u);
  EXPECT_EQ(deleted->rows[0].Number, "1");
  EXPECT_EQ(deleted->rows[1].Number, "2");
}

TEST(DeleteDatabase, TheOnlyOneTakesTheRegistryAndTheTreeFileWithIt) {
  DeleteFixture f({"Only"});
  auto deleted = f.Delete(DeleteFixture::RealName(0));
  ASSERT_TRUE(deleted) << deleted.error().message;
  EXPECT_TRUE(deleted->last);
  // With the last row gone the caller gets both signs: the flag is set and the list of rows is
  // empty.
  EXPECT_TRUE(deleted->rows.empty());
  EXPECT_FALSE(f.HasFilesOf(0));
  EXPECT_FALSE(f.Has("Databases.ini"));
  EXPECT_FALSE(f.Has("tree.txt"));
  EXPECT_TRUE(f.Has(""));  // the databases folder itself stays
}

TEST(DeleteDatabase, ANameThatFitsNoRowChangesNothing) {
  DeleteFixture f({"One", "Two"});
  // Kept to compare the registry byte for byte afterwards, which also catches a rewrite that
  // changes only its layout.
  const std::string before = ReadFile(f.folders.databases + "Databases.ini");
  auto deleted = f.Delete("zzzzzzzzzzzzz");
  ASSERT_FALSE(deleted);
  // The message has to quote the name that was asked for.
  EXPECT_NE(deleted.error().message.find("zzzzzzzzzzzzz"), std::string::npos);
  EXPECT_EQ(ReadFile(f.folders.databases + "Databases.ini"), before);
  EXPECT_TRUE(f.HasFilesOf(0) && f.HasFilesOf(1));
}

TEST(DeleteDatabase, TwoRowsWithOneRealNameLoseTheOneTheCallerSaw) {
  DeleteFixture f({"One", "Two"});
  auto rows = f.Saved();
  // Both rows now carry "aaaaaaaaaaaaa", so the real name alone no longer tells them apart. The
  // hint 1 passed below has to select the second row, "Two"; the default 0 would point at "One".
  rows[1].RealName = rows[0].RealName;
  ASSERT_FALSE(WriteDataBases(f.folders.databases, rows));
  auto deleted = f.Delete(rows[0].RealName, 1);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->removed.NameDatabase, "Two");
  ASSERT_EQ(f.Saved().size(), 1u);
  EXPECT_EQ(f.Saved()[0].NameDatabase, "One");
}

// The row goes all the same; what stays behind is named so that nobody is left with orphan files.
TEST(DeleteDatabase, AFileThatCannotBeRemovedIsNamedAndTheRowGoes) {
  DeleteFixture f({"One", "Two"});
  const std::string dbt = f.folders.databases + f.RealName(0) + ".dbt";
  // A folder with something in it cannot be removed by a plain file removal, even by root, so the
  // failure does not depend on who runs the tests.
  std::filesystem::remove(dbt);
  std::filesystem::create_directories(dbt + "/inside");  // a non-empty folder where the file was
  auto deleted = f.Delete(DeleteFixture::RealName(0));
  ASSERT_TRUE(deleted);
  // Only the .dbt is reported. The .prt is checked next to show that one failure does not keep the
  // other files from being removed.
  ASSERT_EQ(deleted->files_left.size(), 1u);
  EXPECT_NE(deleted->files_left[0].message.find(dbt), std::string::npos) << deleted->files_left[0].message;
  EXPECT_FALSE(f.Has(f.RealName(0) + ".prt"));
  ASSERT_EQ(f.Saved().size(), 1u);
  EXPECT_EQ(f.Saved()[0].NameDatabase, "Two");
}

// A registry edited by hand (or from an archive) must not make Delete remove files elsewhere.
TEST(DeleteDatabase, ARealNameWithAPathRemovesNoFile) {
  DeleteFixture f({"One", "Two"});
  // Lies one level above the databases folder, where "../precious" with ".dbt" added would lead if
  // the name were used as a path.
  WriteFile(f.home.folder() + "precious.dbt", "keep");
  auto rows = f.Saved();
  rows[0].RealName = "../precious";
  ASSERT_FALSE(WriteDataBases(f.folders.databases, rows));
  auto deleted = f.Delete("../precious");
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(std::filesystem::exists(f.home.folder() + "precious.dbt"));
  // The refused name is reported as a single entry, not one for each extension, and the row is
  // still taken out.
  ASSERT_EQ(deleted->files_left.size(), 1u);
  EXPECT_EQ(f.Saved().size(), 1u);
}

TEST(QelDelete, ByTitleOrRealNameAndNeverOnAnAmbiguousTitle) {
  // The steps below build on each other: the refusals come first, while all three rows exist, and
  // then each deletion leaves the registry that the next one needs.
  DeleteFixture f({"Same", "Same", "Other"});
  const std::string before = ReadFile(f.folders.databases + "Databases.ini");

  auto ambiguous = Qel(f.home, {"delete", "Same"});
  EXPECT_EQ(ambiguous.rc, 2);
  // Both real names must be printed, because they are what the user can type to tell the two rows
  // apart.
  EXPECT_NE(ambiguous.err.find(f.RealName(0)), std::string::npos) << ambiguous.err;
  EXPECT_NE(ambiguous.err.find(f.RealName(1)), std::string::npos) << ambiguous.err;
  EXPECT_EQ(ReadFile(f.folders.databases + "Databases.ini"), before);
  EXPECT_TRUE(f.HasFilesOf(0) && f.HasFilesOf(1));

  auto nobody = Qel(f.home, {"delete", "Nobody"});
  EXPECT_EQ(nobody.rc, 2);
  EXPECT_NE(nobody.err.find("Nobody"), std::string::npos);
  // The command takes exactly one name: none and two are both refused with status 2.
  EXPECT_EQ(Qel(f.home, {"delete"}).rc, 2);
  EXPECT_EQ(Qel(f.home, {"delete", "Same", "Other"}).rc, 2);

  // Per-database options leave with their database, and the file with the last of them.
  WriteFile(f.folders.databases + "Databases.options",
            f.RealName(1) + "\tpreviews=off\thashes=off\ton-connect=1d\n" + f.RealName(2) +
                "\tpreviews=off\thashes=on\ton-connect=off\n");
  // Reads the file anew at each call, as every deletion may have rewritten it.
  auto options = [&] { return ReadFile(f.folders.databases + "Databases.options"); };

  // The real name picks the second "Same", which leaves that title unique for the deletion by
  // title further down.
  auto by_real_name = Qel(f.home, {"delete", f.RealName(1)});
  EXPECT_EQ(by_real_name.rc, 0) << by_real_name.err;
  EXPECT_EQ(by_real_name.out, "");
  EXPECT_FALSE(f.HasFilesOf(1));
  EXPECT_EQ(options().find(f.RealName(1)), std::string::npos) << options();
  EXPECT_NE(options().find(f.RealName(2)), std::string::npos) << options();
  auto by_title = Qel(f.home, {"delete", "Same"});  // one left with that title now
  EXPECT_EQ(by_title.rc, 0) << by_title.err;
  EXPECT_FALSE(f.HasFilesOf(0));
  ASSERT_EQ(f.Saved().size(), 1u);
  // "Other" was registered as number 3 and has moved up to 1 after two deletions.
  EXPECT_EQ(f.Saved()[0].Number, "1");

  EXPECT_EQ(Qel(f.home, {"delete", "Other"}).rc, 0);
  EXPECT_FALSE(f.Has("Databases.ini") || f.Has("tree.txt") || f.HasFilesOf(2));
  EXPECT_FALSE(f.Has("Databases.options"));
}

// Status 2 does not mean that nothing happened: the row is gone from the registry although one
// file stayed.
TEST(QelDelete, AFileLeftBehindIsNamedWithExitStatusTwo) {
  DeleteFixture f({"One", "Two"});
  const std::string prt = f.folders.databases + f.RealName(1) + ".prt";
  std::filesystem::remove(prt);
  std::filesystem::create_directories(prt + "/x");
  auto r = Qel(f.home, {"delete", "Two"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find(prt), std::string::npos) << r.err;
  EXPECT_EQ(f.Saved().size(), 1u);
}

}  // namespace
}  // namespace quelstor
