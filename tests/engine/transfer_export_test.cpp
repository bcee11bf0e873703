/*
 * Tests the export of databases to an archive and, through the qel command, the import of that
 * archive into another home. The tests register databases in a TransferHome, call ExportDatabases
 * or qel, and look at three things: the returned report or exit code, the progress lines, and the
 * archive as Python's zipfile or unzip reads it. Index files travel as .prt and .dbt pairs beside
 * a Databases.ini that describes the chosen databases. The failure cases also check that the work
 * folder is removed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/catalogue_lock.h"
#include "core/pair_swap.h"
#include "qel_support.h"
#include "transfer/export_archive.h"
#include "transfer/import_archive.h"
#include "transfer_support.h"

namespace quelstor {
namespace {

using testing::Qel;
using testing::QelRun;
using testing::Quoted;
using testing::ReadFile;
using testing::Shell;
using testing::TempDir;
using testing::TransferHome;
using testing::WriteFile;

// The names and compression methods of an archive's entries as Python's zipfile reads them, after
// its own CRC test of every entry.
std::vector<std::string> PythonEntries(const std::string& archive, const TempDir& scratch) {
  const std::string out = scratch.folder() + "entries.txt";
  // A failed assert makes Python exit with a non-zero code, so expecting 0 covers the CRC test as
  // well. The number after each name is the compression method, where 8 is deflate.
  EXPECT_EQ(Shell("python3 -c 'import sys, zipfile\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "assert z.testzip() is None\n"
                  "print(\"\\n\".join(\"%s %d\" % (i.filename, i.compress_type) for i in z.infolist()))' " +
                  Quoted(archive) + " > " + Quoted(out)),
            0);
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(out));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Sorting frees the expectations from the order of entries in the archive; the expected lists
  // must therefore be written in byte order.
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(Export, TwoDatabasesGiveExactlyFiveDeflatedEntriesAndAnInactiveRegistrySubset) {
  TransferHome h;
  auto rows = h.Register(3);
  // The first database has to start out checked, otherwise the Active:False expected in the
  // archive would prove nothing about the export.
  ASSERT_TRUE(rows[0].Checked);
  WriteFile(h.folders.databases + rows[0].RealName + ".dbn", "name index");  // stays home: fits only its pair
  TempDir out;
  const std::string archive = out.folder() + "backup.exp";
  ExportReport r = ExportDatabases(h.folders, {rows[0], rows[1]}, archive, h.texts, h.Hooks());
  ASSERT_TRUE(r.written) << (r.error ? r.error->message : "");
  EXPECT_TRUE(r.missing.empty());
  EXPECT_EQ(h.log,
            (std::vector<std::string>{"Read Databases ...", "Compress Databases ...", "", "Successful!"}));
  EXPECT_FALSE(std::filesystem::exists(h.folders.temporary)) << "the work folder is removed";

  const std::string a = rows[0].RealName, b = rows[1].RealName;
  // The lists are compared whole, so this also proves that the .dbn file written above stayed out.
  EXPECT_EQ(
      PythonEntries(archive, out),
      (std::vector<std::string>{"Databases.ini 8", a + ".dbt 8", a + ".prt 8", b + ".dbt 8", b + ".prt 8"}));
  ASSERT_EQ(Shell("unzip -tq " + Quoted(archive) + " >/dev/null"), 0);
  // Unpacking in a subfolder keeps the entries apart from the archive, and the cd happens in the
  // shell, so the test's own working folder does not change.
  ASSERT_EQ(Shell("cd " + Quoted(out.folder()) + " && mkdir x && cd x && unzip -q ../backup.exp"), 0);
  for (const auto& name : {a + ".prt", a + ".dbt", b + ".prt", b + ".dbt"})
    EXPECT_EQ(ReadFile(out.folder() + "x/" + name), ReadFile(h.folders.databases + name)) << name;

  const std::string subset = ReadFile(out.folder() + "x/Databases.ini");
  // rfind with position 0 can match only at the very start, which makes this a test of the prefix.
  EXPECT_EQ(
      subset.rfind(";Databases - NOT EDIT - v.2020\r\nNumberDatabases:2\r\n\r\n         Active:False\r\n"
                   "   NameDatabase:db1\r\n",
                   0),
      0u)
      << subset;
  EXPECT_EQ(subset.find("Active:True"), std::string::npos);
  EXPECT_NE(subset.find("   NameDatabase:db2\r\n"), std::string::npos);
  EXPECT_NE(subset.find("    ScheduledDB:True\r\n"), std::string::npos) << "db2 has a schedule";
  // The third database is registered but was not chosen, so no trace of it may be in the subset.
  EXPECT_EQ(subset.find("db3"), std::string::npos);
  // The text sought is 31 bytes long: 13 blanks, 14 for the ID and 4 for two line ends. Its last
  // occurrence starting 31 bytes before the end means the subset ends with it.
  EXPECT_EQ(subset.size() - subset.rfind("             ID:<ABCD-0002>\r\n\r\n"), 31u)
      << "ends with its block";
  // Both searches give the same position only if the first Active line still reads True.
  EXPECT_EQ(h.Registry().find("Active:True"), h.Registry().find("Active:")) << "the registry is not changed";
}

TEST(Export, AMissingIndexFileIsNamedAndANeverIndexedDatabaseTravelsWithoutOne) {
  TransferHome h;
  auto rows = h.Register(2);
  // This leaves the second database with half a pair, its .prt file.
  std::filesystem::remove(h.folders.databases + rows[1].RealName + ".dbt");
  // The copy gets a name for which no index files exist, and zero items. That marks it as never
  // indexed, so its absent files must not be reported as missing.
  TDatabaseEntry fresh = rows[0];
  fresh.NameDatabase = "fresh";
  fresh.RealName = "freshaaaaaaaa";
  fresh.TotalItems = "0";
  TempDir out;
  ExportReport r =
      ExportDatabases(h.folders, {rows[0], rows[1], fresh}, out.folder() + "b.exp", h.texts, h.Hooks());
  // Written and complete are separate results: the archive is made even though an index is
  // missing, so a caller has to look at missing as well.
  ASSERT_TRUE(r.written);
  ASSERT_EQ(r.missing.size(), 1u);
  EXPECT_NE(r.missing[0].find(h.folders.databases + rows[1].RealName + ".dbt"), std::string::npos)
      << r.missing[0];
  EXPECT_NE(r.missing[0].find("No such file or directory"), std::string::npos);
  // The entries read below by position need to exist first; the two complaints come right after
  // the opening progress line.
  ASSERT_GE(h.log.size(), 6u);
  EXPECT_NE(h.log[1].find(rows[1].RealName + ".dbt"), std::string::npos) << h.log[1];
  EXPECT_NE(h.log[2].find(rows[1].RealName + ".prt, whose other index file is missing"), std::string::npos)
      << h.log[2];
  EXPECT_NE(h.log.back(), "Successful!") << "a backup that lacks an index does not claim success";
  const std::string a = rows[0].RealName;
  EXPECT_EQ(PythonEntries(out.folder() + "b.exp", out),
            (std::vector<std::string>{"Databases.ini 8", a + ".dbt 8", a + ".prt 8"}))
      << "half a pair stays out";
}

// A crash in the middle of an indexing run's swap leaves the journal and the new pair's temporaries:
// the export finishes that swap before it reads, so the archive holds the new pair whole.
TEST(Export, AnInterruptedSwapIsFinishedBeforeThePairIsRead) {
  TransferHome h;
  auto rows = h.Register(1);
  // The result is not kept, so it is gone before the export starts; what stays behind is the lock
  // file.
  ASSERT_TRUE(RegistryLock::Acquire(h.folders.databases))
      << "the run that was interrupted made the lock file";
  const std::string base = h.folders.databases + rows[0].RealName;
  WriteFile(base + ".prt.tmp-aaaaaa", "0[///]/new/\r\n");
  WriteFile(base + ".dbt.tmp-bbbbbb",
            ";Databases - NOT EDIT - v.2020\r\n0[///]new.txt[///]a[///]1[///]0\r\n");
  const std::string prt = rows[0].RealName + ".prt", dbt = rows[0].RealName + ".dbt";
  // The journal pairs each temporary with the name it has to take, .prt.tmp-aaaaaa with .prt for
  // instance. Until that is done the final names do not hold the new contents, and an export that
  // passed over the journal would not pack them.
  WriteFile(base + ".swap",
            JournalText(h.folders.databases, {{prt + ".tmp-aaaaaa", prt}, {dbt + ".tmp-bbbbbb", dbt}}));
  TempDir out;
  // The empty braces also show that an export runs without any hooks.
  ASSERT_TRUE(ExportDatabases(h.folders, rows, out.folder() + "b.exp", h.texts, {}).written);
  ASSERT_EQ(Shell("cd " + Quoted(out.folder()) + " && mkdir x && cd x && unzip -q ../b.exp"), 0);
  EXPECT_EQ(ReadFile(out.folder() + "x/" + prt), "0[///]/new/\r\n");
  EXPECT_EQ(ReadFile(out.folder() + "x/" + dbt), ReadFile(base + ".dbt"));
  // The comparison above would also hold if both sides were the old index, so this makes sure that
  // the home holds the new one.
  EXPECT_NE(ReadFile(base + ".dbt").find("new.txt"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(base + ".swap"));
}

TEST(Export, AFailedArchiveOrCopyIsReportedWithTheFileAndTheWorkFolderCleaned) {
  TransferHome h;
  auto rows = h.Register(1);
  // The two targets fail at different stages. A name of 300 letters exceeds the usual limit of 255
  // bytes, so the second run already stops at the archive in the work folder, before any copy to
  // the target.
  const struct {
    std::string target;
    std::vector<std::string> names;  // what the log line must name
    const char* reason;
  } kCases[] = {
      // The final copy: the chosen folder does not exist.
      {h.home.folder() + "no/such/folder/b.exp", {h.home.folder() + "no/such/folder/b.exp"}, "No such file"},
      // The archive writer: tmp/export-XXXXXX/<base name>.zip cannot be made.
      {h.home.folder() + std::string(300, 'n') + ".exp",
       {h.folders.temporary + "export-", std::string(300, 'n') + ".zip"},
       "too long"},
  };
  for (const auto& c : kCases) {
    // Without this the last line could be left over from the case before.
    h.log.clear();
    ExportReport r = ExportDatabases(h.folders, rows, c.target, h.texts, h.Hooks());
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.error);
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back().rfind("Error: ", 0), 0u);
    for (const std::string& name : c.names)
      EXPECT_NE(h.log.back().find(name), std::string::npos) << h.log.back();
    EXPECT_NE(h.log.back().find(c.reason), std::string::npos) << h.log.back();
    EXPECT_FALSE(std::filesystem::exists(h.folders.temporary));
    std::error_code ec;
    // The overload with an error code is needed: for the name that is too long, the other one
    // would throw.
    EXPECT_FALSE(std::filesystem::exists(c.target, ec));
  }
}

TEST(QelTransfer, ExportByNameInRegistryOrderThenImportElsewhere) {
  TransferHome from, to;
  auto rows = from.Register(3);
  // The target already holds a database, yet the import must list only the two it brought in.
  to.Register(1);
  TempDir out;
  const std::string archive = out.folder() + "backup.exp";
  // One database is chosen by its shown name and one by its real name, with the later one first,
  // so that the order of the output can tell registry order from argument order.
  QelRun e = Qel(from.home.folder(), {"export", "--db", "db3", "--db", rows[0].RealName, archive});
  ASSERT_EQ(e.rc, 0) << e.err;
  // Progress goes to the error stream, which leaves standard output to the tab-separated lines of
  // real and shown names.
  EXPECT_EQ(e.err, "Read Databases ...\nCompress Databases ...\n\nSuccessful!\n");

  QelRun i = Qel(to.home.folder(), {"import", archive});
  ASSERT_EQ(i.rc, 0) << i.err;
  EXPECT_EQ(i.out, rows[0].RealName + "\tdb1\n" + rows[2].RealName + "\tdb3\n")
      << "registry order, not argument order";
  EXPECT_EQ(
      i.err,
      "Begin Decompress ...\nEnd Decompress ...\nRead Databases ...\nEnding ...\nUpdate Databases ...\n\n"
      "Successful!\n\n");

  // Three refusals: an unknown database, no archive path, and --all together with --db.
  EXPECT_EQ(Qel(from.home.folder(), {"export", "--db", "nope", archive}).rc, cli::kExitFailure);
  EXPECT_EQ(Qel(from.home.folder(), {"export", "--all"}).rc, cli::kExitFailure);
  EXPECT_EQ(Qel(from.home.folder(), {"export", "--all", "--db", "db1", archive}).rc, cli::kExitFailure);
  QelRun bad = Qel(to.home.folder(), {"import", testing::Fixture("hostile_dotdot.exp")});
  EXPECT_EQ(bad.rc, cli::kExitFailure);
  EXPECT_NE(bad.err.find("Error: "), std::string::npos);
  // A failed import prints no names, so a script reading standard output does not take any
  // database as imported.
  EXPECT_TRUE(bad.out.empty());
}

}  // namespace
}  // namespace quelstor
