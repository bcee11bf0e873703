/*
 * Runs ImportArchive end to end against throwaway homes: a test builds or picks an archive,
 * imports it, then compares the returned report, the log and progress that the hooks gathered in
 * the TransferHome, the registry re-read through ReadDataBases, and the bytes on disk. Archives
 * come from ExportDatabases, WriteZipArchive, the zip and python3 commands, or fixtures. Two of
 * the later tests let threads or a killed child process work on one home, where the folder and its
 * registry lock are the shared state. The last tests call the path, budget and registry parsing
 * functions directly, with no archive at all.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "core/catalogue_lock.h"
#include "qel_support.h"
#include "transfer/export_archive.h"
#include "transfer/import_archive.h"
#include "transfer/zip_archive.h"
#include "transfer_support.h"

namespace quelstor {
namespace {

using testing::Fixture;
using testing::Qel;
using testing::QelRun;
using testing::Quoted;
using testing::ReadFile;
using testing::Shell;
using testing::TempDir;
using testing::TransferHome;
using testing::WriteFile;

// The full log of a current archive that leaves nothing out. It is compared as a whole vector, so
// order counts, and the empty strings are log lines of their own.
const std::vector<std::string> kCurrentLog = {"Begin Decompress ...", "End Decompress ...",
                                              "Read Databases ...",   "Ending ...",
                                              "Update Databases ...", "",
                                              "Successful!",          ""};

// An archive of the databases "db1" and "db2" of another installation.
std::string ExportTwo(const TempDir& out, std::vector<TDatabaseEntry>* rows = nullptr) {
  TransferHome other;
  auto registered = other.Register(2);
  const std::string archive = out.folder() + "backup.exp";
  EXPECT_TRUE(ExportDatabases(other.folders, registered, archive, other.texts, {}).written);
  // The index files travel in the archive only: the other installation goes away with its folder.
  if (rows) *rows = registered;
  // Copies each pair to expect/ inside `out`, which belongs to the caller and outlives `other`, so
  // that tests can compare bytes with what was exported.
  for (auto& e : registered)
    for (const char* ext : {".prt", ".dbt"})
      WriteFile(out.folder() + "expect/" + e.RealName + ext,
                ReadFile(other.folders.databases + e.RealName + ext));
  return archive;
}

// The archive's rows are appended behind the registered ones: with three rows present, source[0]
// and source[1] are expected at indexes 3 and 4, numbered "4" and "5".
TEST(Import, TwoDatabasesIntoThreeRowsBecomeRowsFourAndFiveInactive) {
  TempDir out;
  std::vector<TDatabaseEntry> source;
  const std::string archive = ExportTwo(out, &source);
  TransferHome h;
  h.Register(3);
  ImportReport r = ImportArchive(h.folders, archive, h.words, h.Hooks());
  ASSERT_TRUE(r.imported) << (r.error ? r.error->message : "");
  EXPECT_FALSE(r.v5);
  EXPECT_EQ(h.log, kCurrentLog);
  // The steps 3 to 6 are missing here and show up in the v5 import, whose log has four conversion
  // stages more. The closing 0 is reported after a failed import too, as the hostile cases check.
  EXPECT_EQ(h.progress, (std::vector<int>{1, 2, 7, 0}));
  EXPECT_FALSE(std::filesystem::exists(h.folders.temporary));

  auto load = ReadDataBases(h.folders.databases, h.words);
  ASSERT_TRUE(load);
  // A size mismatch must stop the test here, since the loop below indexes rows 3 and 4 without a
  // further check.
  ASSERT_EQ(load->rows.size(), 5u);
  EXPECT_TRUE(load->rows[0].Checked) << "rows already registered are not changed";
  for (int i : {3, 4}) {
    const TDatabaseEntry& e = load->rows[static_cast<size_t>(i)];
    // Subtracting the three rows that were there first maps a target index back to its source row:
    // index 4 compares with source[1].
    const TDatabaseEntry& s = source[static_cast<size_t>(i - 3)];
    // Register yields checked rows, as rows[0] shows, so an unchecked row here means that the
    // import cleared the flag instead of copying it.
    EXPECT_FALSE(e.Checked);
    EXPECT_EQ(e.Number, std::to_string(i + 1));
    EXPECT_EQ(e.Status, "");
    EXPECT_EQ(e.NameDatabase, s.NameDatabase);
    EXPECT_EQ(e.Include, s.Include);
    EXPECT_EQ(e.ID, s.ID);
    EXPECT_EQ(e.TypeSheduled, s.TypeSheduled);
    for (const char* ext : {".prt", ".dbt"})
      EXPECT_EQ(ReadFile(h.folders.databases + s.RealName + ext),
                ReadFile(out.folder() + "expect/" + s.RealName + ext));
  }
  ASSERT_EQ(r.added.size(), 2u);
  // The report carries the rows with the numbers they got in the target registry, so the second
  // added row reads "5" and not "2".
  EXPECT_EQ(r.added[1].Number, "5");
  const std::string registry = h.Registry();
  EXPECT_NE(registry.find("NumberDatabases:5\r\n"), std::string::npos);
  // In a block the Active line precedes the NameDatabase line. Searching from the name db3
  // therefore skips the "Active:True" of db3 itself and covers just the blocks of rows 4 and 5.
  EXPECT_EQ(registry.find("Active:True", registry.find("NameDatabase:db3")), std::string::npos)
      << "the added blocks read Active:False";
}

// Import does not merge rows by RealName: 2 + 2 rows are expected, and row 3 points at the same
// index files as row 1.
TEST(Import, TheSameArchiveTwiceAddsSecondRowsThatShareTheIndexFiles) {
  TempDir out;
  std::vector<TDatabaseEntry> source;
  const std::string archive = ExportTwo(out, &source);
  TransferHome h;
  ASSERT_TRUE(ImportArchive(h.folders, archive, h.words, {}).imported);
  // Changes the file between the two imports. Otherwise its content would be equal whether the
  // second import replaced it or left it, and the last comparison would prove nothing.
  WriteFile(h.folders.databases + source[0].RealName + ".dbt", "re-indexed here\r\n");
  ASSERT_TRUE(ImportArchive(h.folders, archive, h.words, {}).imported);
  auto load = ReadDataBases(h.folders.databases, h.words);
  ASSERT_EQ(load->rows.size(), 4u);
  EXPECT_EQ(load->rows[2].RealName, load->rows[0].RealName);
  EXPECT_EQ(load->rows[3].Number, "4");
  EXPECT_EQ(ReadFile(h.folders.databases + source[0].RealName + ".dbt"),
            ReadFile(out.folder() + "expect/" + source[0].RealName + ".dbt"))
      << "a current archive's index files replace those of the same name";
}

// The registry, one database of RealName "innraaaaaaaaa" whose pair comes inside a .dbp.
std::string InnerRegistry() {
  // The exact first line makes this a current registry rather than a v5 one, and the count must
  // agree with the number of blocks that follow.
  std::string text = ";Databases - NOT EDIT - v.2020\r\nNumberDatabases:1\r\n\r\n";
  // Keys and values are paired by index, so both arrays need the same 15 entries in the same
  // order.
  const char* keys[] = {"Active:",       "NameDatabase:", "Include:",    "Exclude:",     "TotalItems:",
                        "SizeDatabase:", "TimeIndex:",    "LastUpdate:", "ScheduledDB:", "Every:",
                        "TimeEvery:",    "StartDate:",    "StartTime:",  "RealName:",    "ID:"};
  const char* values[] = {"False", "Inner", "/in/[///]",     "",   "1", "9", "1s", "0", "False", "1", "1",
                          "0",     "0",     "innraaaaaaaaa", "<x>"};
  // Right-aligns each key in 16 columns: "Active:" has 7 characters and gets 9 spaces,
  // "NameDatabase:" has 13 and gets 3. A key longer than 16 would make the unsigned subtraction
  // wrap around.
  for (int k = 0; k < 15; ++k)
    text += std::string(16 - std::string(keys[k]).size(), ' ') + keys[k] + values[k] + "\r\n";
  return text + "\r\n";
}

TEST(Import, OnlyThePairsOfTheAddedRowsAndAReadmeLandTheRestIsNamedInTheLog) {
  TempDir src;
  WriteFile(src.folder() + "Databases.ini", InnerRegistry());
  WriteFile(src.folder() + "readme.txt", "hello\r\n");
  // Goes into the .dbp and not directly into the .exp, to show that files of a nested archive pass
  // the same selection as those beside it.
  WriteFile(src.folder() + "extra.txt", "from the dbp\r\n");
  WriteFile(src.folder() + "innraaaaaaaaa.prt", "0[///]/in/\r\n");
  WriteFile(src.folder() + "innraaaaaaaaa.dbt",
            ";Databases - NOT EDIT - v.2020\r\n0[///]f[///]a[///]1[///]0\r\n");
  WriteFile(src.folder() + "sub/deep.txt", "stays out\r\n");
  // WriteZipArchive gives back something that tests true on failure, hence ASSERT_FALSE. The inner
  // archive has to be finished before the outer one packs it, and it is the sole carrier of the
  // pair, so the pair can land just by way of nested unpacking.
  ASSERT_FALSE(WriteZipArchive(src.folder() + "inner.dbp",
                               {{"extra.txt", src.folder() + "extra.txt"},
                                {"innraaaaaaaaa.prt", src.folder() + "innraaaaaaaaa.prt"},
                                {"innraaaaaaaaa.dbt", src.folder() + "innraaaaaaaaa.dbt"}}));
  // The entries .lock and aaaaaaaaaaaaa.dbn carry the readme's text, which differs from what the
  // target holds under these names, so an overwrite would show in the content.
  ASSERT_FALSE(WriteZipArchive(src.folder() + "a.exp", {{"Databases.ini", src.folder() + "Databases.ini"},
                                                        {"readme.txt", src.folder() + "readme.txt"},
                                                        {"sub/deep.txt", src.folder() + "sub/deep.txt"},
                                                        {"inner.dbp", src.folder() + "inner.dbp"},
                                                        {".lock", src.folder() + "readme.txt"},
                                                        {"aaaaaaaaaaaaa.dbn", src.folder() + "readme.txt"}}));
  TransferHome h;
  h.Register(1);
  // These three files exist before the import. The first two must survive with their content,
  // while the third belongs to the RealName whose pair the archive brings and must disappear.
  WriteFile(h.folders.databases + ".lock", "");
  WriteFile(h.folders.databases + "aaaaaaaaaaaaa.dbn", "own");
  WriteFile(h.folders.databases + "innraaaaaaaaa.dbn", "fits the pair that is replaced");
  ImportReport r = ImportArchive(h.folders, src.folder() + "a.exp", h.words, h.Hooks());
  ASSERT_TRUE(r.imported) << (r.error ? r.error->message : "");
  EXPECT_EQ(ReadFile(h.folders.databases + "readme.txt"), "hello\r\n");
  for (const char* f : {"innraaaaaaaaa.prt", "innraaaaaaaaa.dbt"})
    EXPECT_EQ(ReadFile(h.folders.databases + f), ReadFile(src.folder() + f))
        << "unpacked from the .dbp: " << f;
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "innraaaaaaaaa.dbn"))
      << "the name index of a replaced pair goes with it";
  // Sorts a copy, because the order in which files are left out is no part of what is tested. A
  // file from the .dbp is listed by its bare name, one from a folder keeps the folder in its name,
  // and inner.dbp itself is not listed.
  std::vector<std::string> left_out = r.left_out;
  std::sort(left_out.begin(), left_out.end());
  EXPECT_EQ(left_out, (std::vector<std::string>{".lock", "aaaaaaaaaaaaa.dbn", "extra.txt", "sub/deep.txt"}));
  // rfind with start position 0 can match at the beginning of the line alone, so this is a prefix
  // test. The reason after the colon is not compared.
  for (const std::string& name : left_out)
    EXPECT_NE(std::find_if(
                  h.log.begin(), h.log.end(),
                  [&](const std::string& line) { return line.rfind("Left out \"" + name + "\": ", 0) == 0; }),
              h.log.end())
        << name;
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "extra.txt"));
  // Looks for the bare name as well: an import that dropped the folder part of sub/deep.txt would
  // have put the file here.
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "deep.txt"));
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "inner.dbp"))
      << "a .dbp is unpacked, never kept";
  EXPECT_EQ(ReadFile(h.folders.databases + ".lock"), "") << "the program's own names are left alone";
  EXPECT_EQ(ReadFile(h.folders.databases + "aaaaaaaaaaaaa.dbn"), "own");
  // One registered row plus the one from the archive.
  EXPECT_EQ(ReadDataBases(h.folders.databases, h.words)->rows.size(), 2u);
}

// A missing Databases.ini is no error: the import counts as successful with no rows added, and
// even a readme, which lands when the archive has a registry, stays out.
TEST(Import, AnArchiveWithoutRegistryAddsNothingAndStillRewritesTheRegistry) {
  TempDir src;
  WriteFile(src.folder() + "readme.txt", "hello\r\n");
  ASSERT_FALSE(WriteZipArchive(src.folder() + "a.exp", {{"readme.txt", src.folder() + "readme.txt"}}));
  TransferHome h;
  h.Register(1);
  ImportReport r = ImportArchive(h.folders, src.folder() + "a.exp", h.words, h.Hooks());
  ASSERT_TRUE(r.imported);
  // "Read Databases ..." and "Ending ..." are absent, since there is no registry to read, yet the
  // update stage still runs.
  EXPECT_EQ(h.log, (std::vector<std::string>{"Begin Decompress ...", "End Decompress ...",
                                             "Left out \"readme.txt\": the archive holds no Databases.ini",
                                             "Update Databases ...", "", "Successful!", ""}));
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "readme.txt"));
  EXPECT_EQ(h.progress.back(), 0);
}

// Checks that the reader copes with zip files that other tools wrote, with and without
// compression, and not just with those of WriteZipArchive.
TEST(Import, ArchivesOfZipAndOfPythonDeflatedOrStoredImport) {
  TempDir src;
  WriteFile(src.folder() + "Databases.ini",
            testing::ReadFile(std::string(QUELSTOR_FIXTURES) + "/search/databases/Databases.ini"));
  for (const char* f : {"photosaaaaaaa.prt", "photosaaaaaaa.dbt", "musicbbbbbbbb.prt", "musicbbbbbbbb.dbt"})
    WriteFile(src.folder() + f, ReadFile(std::string(QUELSTOR_FIXTURES) + "/search/databases/" + f));
  const std::string files =
      "Databases.ini photosaaaaaaa.prt photosaaaaaaa.dbt musicbbbbbbbb.prt musicbbbbbbbb.dbt";
  // Changing into the folder first gives entries without a folder part. With a path in front, the
  // files would not count as the registry and its pairs.
  ASSERT_EQ(Shell("cd " + Quoted(src.folder()) + " && zip -q zip.exp " + files), 0);
  // The method name is used twice, as the constant of Python's zipfile module and as the archive's
  // name, so ZIP_STORED produces ZIP_STORED.exp. The script takes that name as its first argument
  // and the files to pack as the rest.
  for (const char* method : {"ZIP_DEFLATED", "ZIP_STORED"})
    ASSERT_EQ(Shell(std::string("cd ") + Quoted(src.folder()) +
                    " && python3 -c 'import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile." +
                    method +
                    ") as z:\n"
                    "    [z.write(f) for f in sys.argv[2:]]' " +
                    method + ".exp " + files),
              0);
  // The expected count is taken from the fixture's registry itself, so the test still fits when
  // the fixture gains rows. The check for more than zero keeps it from passing on an empty
  // registry.
  const size_t expected = ParseDataBases(ReadFile(src.folder() + "Databases.ini"), TableWords(UiText())).rows.size();
  ASSERT_GT(expected, 0u);
  for (const char* archive : {"zip.exp", "ZIP_DEFLATED.exp", "ZIP_STORED.exp"}) {
    // A fresh home for each archive, as rows add up over imports into the same one.
    TransferHome h;
    ImportReport r = ImportArchive(h.folders, src.folder() + archive, h.words, {});
    ASSERT_TRUE(r.imported) << archive << ": " << (r.error ? r.error->message : "");
    EXPECT_EQ(r.added.size(), expected) << archive;
    EXPECT_EQ(ReadFile(h.folders.databases + "musicbbbbbbbb.dbt"),
              ReadFile(src.folder() + "musicbbbbbbbb.dbt"))
        << archive;
  }
}

// A v5 archive takes the longer path: its registry and both kinds of index file are converted
// before they land, and each stage shows in the log and in the progress values.
TEST(ImportV5, AV5ArchiveConvertsByteExactWithTheStagesOfItsLog) {
  TransferHome h;
  h.Register(1);
  ImportReport r = ImportArchive(h.folders, Fixture("v5.exp"), h.words, h.Hooks());
  ASSERT_TRUE(r.imported) << (r.error ? r.error->message : "");
  EXPECT_TRUE(r.v5);
  EXPECT_EQ(h.log, (std::vector<std::string>{
                       "Begin Decompress ...", "End Decompress ...", "Read Databases ...",
                       "Convert Databases PRT to UTF-8 ...", "Databases PRT: 0",
                       "Convert Databases DBT to UTF-8 ... (Wait)", "Databases DBT: 0",
                       "Convert Databases PRT v5 to v2020 ...", "Databases PRT: 0",
                       "Convert Databases DBT v5 to v2020 ... (Wait)", "Databases DBT: 0", "Ending ...",
                       "Left out \"notes.txt\": a v5 archive brings only the index files of the "
                       "databases it registers",
                       "Update Databases ...", "", "Successful!", ""}));
  EXPECT_EQ(h.progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
  // The converted files are compared with stored results, so a change in a single byte, line ends
  // included, fails here.
  for (const char* f : {"v5aaaaaaaaaaa.prt", "v5aaaaaaaaaaa.dbt"})
    EXPECT_EQ(ReadFile(h.folders.databases + f), ReadFile(Fixture("v5_expected/") + f)) << f;
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "notes.txt")) << "other v5 files are not moved";

  auto load = ReadDataBases(h.folders.databases, h.words);
  ASSERT_EQ(load->rows.size(), 2u);
  const TDatabaseEntry& e = load->rows[1];
  EXPECT_EQ(e.Number, "2");
  EXPECT_FALSE(e.Checked);
  // The escapes are the UTF-8 bytes of "é", so an accented name must arrive as valid UTF-8.
  EXPECT_EQ(e.NameDatabase, "Old photos \xC3\xA9t\xC3\xA9");
  // One folder list in two forms: IncludedFolder ends each folder with ";" while Include ends each
  // with "[///]". Both have the mark after the last folder too.
  EXPECT_EQ(e.IncludedFolder, "C:\\a;C:\\b;");
  EXPECT_EQ(e.Include, "C:\\a[///]C:\\b[///]");
  EXPECT_EQ(e.Exclude, "C:\\a\\tmp[///]");
  EXPECT_EQ(e.TotalItems, "3");
  EXPECT_EQ(e.SizeDatabase, "2048");
  EXPECT_EQ(e.TimeIndex, "1s");
  EXPECT_EQ(e.LastUpdate, "1500000000");
  EXPECT_EQ(e.TypeSheduled, "1");
  EXPECT_EQ(e.Every, "2");
  EXPECT_EQ(e.TimeEvery, "2");
  EXPECT_EQ(e.RealName, "v5aaaaaaaaaaa");
  EXPECT_EQ(e.ID, "<0000-0000>");
}

// The reverse of the rule for current archives: index files already present under a v5 RealName
// win over those of the archive, while the row is added a second time all the same.
TEST(ImportV5, ASecondImportKeepsTheIndexFilesOfTheFirst) {
  TransferHome h;
  ASSERT_TRUE(ImportArchive(h.folders, Fixture("v5.exp"), h.words, {}).imported);
  // Gives the file a content that the archive does not have, so keeping it can be told from
  // writing it again.
  WriteFile(h.folders.databases + "v5aaaaaaaaaaa.dbt", "indexed here since\r\n");
  ASSERT_TRUE(ImportArchive(h.folders, Fixture("v5.exp"), h.words, {}).imported);
  EXPECT_EQ(ReadFile(h.folders.databases + "v5aaaaaaaaaaa.dbt"), "indexed here since\r\n");
  EXPECT_EQ(ReadDataBases(h.folders.databases, h.words)->rows.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(h.folders.temporary));
}

// Every archive below also holds a valid registry of one database ("Trap", RealName trapaaaaaaaaa), so
// a reader that overlooked the fault would add a row. An archive with a fault imports nothing; one that
// carries files it may not land (a planted journal and the temporary it names, the lock, a name index,
// hidden files) imports the Trap row with its pair and leaves the rest out. After either, a `qel new`
// (which takes the lock and finishes what it finds) leaves the user's rows where they were.
TEST(ImportHostile, NothingLeavesTmpNoFileOfTheProgramIsLandedAndTheLogSaysWhy) {
  // One row for each fixture. The two lists have defaults, so a refused archive needs no more than
  // its name and a part of the error message.
  const struct {
    const char* fixture;
    const char* says;  // nullptr: the Trap row is imported
    // Has to be written in sorted order, because it is compared with a sorted copy of the report's
    // list.
    std::vector<std::string> left_out = {};
    // Files expected in the databases folder in addition to the Trap pair and the lock file.
    std::vector<std::string> lands = {};
  } kCases[] = {
      {"hostile_dotdot.exp", "leads out of the folder"},
      {"hostile_dotdot_inner.exp", "leads out of the folder"},
      {"hostile_backslash_dotdot.exp", "leads out of the folder"},
      {"hostile_absolute.exp", "absolute path"},
      {"hostile_backslash_absolute.exp", "absolute path"},
      {"hostile_drive_backslash.exp", "starts with a drive"},
      {"hostile_drive_relative.exp", "starts with a drive"},
      {"hostile_symlink.exp", "symbolic link"},
      {"hostile_truncated.exp", "cannot read the archive"},
      {"hostile_not_a_zip.exp", "Not a zip archive"},
      {"hostile_count_above_blocks.exp", "counts 3 databases but holds 1"},
      {"hostile_count_not_a_number.exp", "\"one\" is an invalid integer"},
      {"hostile_not_a_number.exp", "\"12a\" is an invalid integer (TotalItems of database 2 \"Bad\")"},
      {"hostile_realname_escape.exp", "\"../trapaaaaaaaaa\", which is no plain file name"},
      {"hostile_v5_bad_dbt.exp",
       "v5aaaaaaaaaaa.dbt of the archive: line 5 does not begin with a folder number"},
      {"hostile_bomb.exp", "would expand to more than"},
      {"hostile_nested_bomb.exp", "would expand to more than"},
      // Three .dbp archives that each stay below the limit of the 1.4 KB archive holding them.
      {"hostile_nested_sum.exp", "would expand to more than"},
      {"hostile_lying_size.exp", "trapaaaaaaaaa.dbt"},
      {"no_such_archive.exp", "No such file"},
      {"hostile_planted_journal.exp",
       nullptr,
       {"Databases.ini.swap", "Databases.ini.tmp-bbbbbb", "Databases.lock", "x.tmp-aaaaaa", "zz.swap"}},
      {"hostile_foreign_names.exp",
       nullptr,
       {".hidden", "notes.bin", "otheraaaaaaaa.prt", "readmeaaaaaaa.dbt", "sub/trapaaaaaaaaa.prt",
        "trapaaaaaaaaa.dbn", "tree.txt"},
       {"README.md"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    TransferHome h;
    const std::vector<TDatabaseEntry> user = h.Register(1);
    // Content of the registry and list of files are taken before the import, since a refused
    // archive must leave both exactly as they were.
    const std::string registry_before = h.Registry();
    const auto tree_before = h.Tree();
    ImportReport r = ImportArchive(h.folders, Fixture(c.fixture), h.words, h.Hooks());
    EXPECT_EQ(h.progress.back(), 0);
    EXPECT_FALSE(std::filesystem::exists(h.folders.temporary));
    // Where an entry with an absolute path, or one that climbs out of the home, would end up if
    // its name were followed. The tree comparison covers the home and would not see either.
    EXPECT_FALSE(std::filesystem::exists("/quelstor-evil-absolute.txt"));
    EXPECT_FALSE(std::filesystem::exists(h.home.path().parent_path() / "evil.txt"));
    if (c.says) {
      EXPECT_FALSE(r.imported);
      EXPECT_TRUE(r.added.empty());
      ASSERT_TRUE(r.error);
      EXPECT_NE(r.error->message.find(c.says), std::string::npos) << r.error->message;
      // Guards the index below: with fewer than two lines the unsigned subtraction would wrap
      // around.
      ASSERT_GE(h.log.size(), 2u);
      EXPECT_EQ(h.log[h.log.size() - 2], "Error: " + r.error->message);
      EXPECT_EQ(h.log.back(), "Nothing was imported.");
      EXPECT_EQ(h.Registry(), registry_before);
      // The tree may not even gain Databases.lock, which an import that succeeds does leave
      // behind. An archive is thus refused before the registry lock is taken.
      EXPECT_EQ(h.Tree(), tree_before) << "nothing written beside tmp, tmp removed, no index file moved";
    } else {
      ASSERT_TRUE(r.imported) << (r.error ? r.error->message : "");
      ASSERT_EQ(r.added.size(), 1u);
      EXPECT_EQ(r.added[0].RealName, "trapaaaaaaaaa");
      std::vector<std::string> left_out = r.left_out;
      std::sort(left_out.begin(), left_out.end());
      EXPECT_EQ(left_out, c.left_out);
      std::vector<std::string> expected_tree = tree_before;
      // Builds the exact list of files after success: what was there, the lock file the program
      // makes itself, the pair, and the names in `lands`. Comparing for equality also catches
      // files nobody thought of.
      for (std::string name : {"Databases.lock", "trapaaaaaaaaa.prt", "trapaaaaaaaaa.dbt"})
        expected_tree.push_back("databases/" + name);
      for (const std::string& name : c.lands) expected_tree.push_back("databases/" + name);
      std::sort(expected_tree.begin(), expected_tree.end());
      EXPECT_EQ(h.Tree(), expected_tree);
      EXPECT_EQ(ReadFile(h.folders.databases + "trapaaaaaaaaa.prt"), "0[///]/data/Trap/\r\n");
      // The archive's Databases.lock is left out, yet a file of that name exists because the
      // import creates its own. So the content is checked here and not the absence.
      EXPECT_EQ(ReadFile(h.folders.databases + "Databases.lock").find("planted"), std::string::npos);
    }

    // Runs the program once more on the same home, so that anything the import had left for the
    // next lock holder to finish would take effect before the rows are read.
    QelRun added = Qel(h.home.folder(), {"new", "--title", "after", "--include", h.home.folder()});
    ASSERT_EQ(added.rc, 0) << added.err;
    auto rows = ReadDataBases(h.folders.databases, h.words);
    ASSERT_TRUE(rows);
    // The user's row and the new one make 2. Where the archive was accepted, the Trap row makes 3.
    ASSERT_EQ(rows->rows.size(), c.says ? 2u : 3u);
    EXPECT_EQ(rows->rows[0].RealName, user[0].RealName);
    EXPECT_EQ(rows->rows[0].NameDatabase, user[0].NameDatabase);
    EXPECT_EQ(rows->rows.back().NameDatabase, "after");
    // The user's own index file must still hold its text, which a replayed foreign journal could
    // have replaced.
    EXPECT_EQ(ReadFile(h.folders.databases + user[0].RealName + ".prt"),
              "0[///]/data/" + user[0].NameDatabase + "/\r\n");
    for (const std::string& name : c.left_out) {
      // Names with a folder part are covered by the tree comparison, and Databases.lock exists by
      // right.
      if (name.find('/') != std::string::npos || name == "Databases.lock") continue;
      EXPECT_FALSE(std::filesystem::exists(h.folders.databases + name)) << name;
    }
  }
}

// An archive of two databases of another installation, with RealNames that differ from those of
// TransferHome::Register(2) and from those of an archive made with another `first`.
struct Source {
  // Lies in the TempDir handed to ExportRows and is valid as long as that folder exists.
  std::string archive;
  std::map<std::string, std::string> files;  // name -> content of its index files
};

// `first` counts from 1: 3 registers four rows and exports rows 3 and 4, 5 exports rows 5 and 6.
// Next to the rows 1 and 2 of a home with two databases, no RealName occurs twice.
Source ExportRows(const TempDir& out, const std::string& name, int first) {
  TransferHome other;
  const auto all = other.Register(first + 1);
  const std::vector<TDatabaseEntry> rows = {all[static_cast<size_t>(first - 1)],
                                            all[static_cast<size_t>(first)]};
  Source s{out.folder() + name, {}};
  EXPECT_TRUE(ExportDatabases(other.folders, rows, s.archive, other.texts, {}).written);
  // Reads the files into memory while `other` still exists, because its folder goes when the
  // function returns.
  for (const auto& e : rows)
    for (const char* ext : {".prt", ".dbt"})
      s.files[e.RealName + ext] = ReadFile(other.folders.databases + e.RealName + ext);
  return s;
}

// Lists one level and sorts it, as a directory iterator promises no order. The path converts to
// std::string implicitly, which holds on POSIX systems.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImportTogether, TwoImportsAndAnExportAtOnceAllLandWhole) {
  TempDir out;
  const Source a = ExportRows(out, "a.exp", 3), b = ExportRows(out, "b.exp", 5);
  // How the threads interleave differs from run to run, so several rounds give a clash more
  // chances to appear.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    TransferHome h;
    const auto mine = h.Register(2);
    const std::string exported = out.folder() + "round" + std::to_string(round) + ".exp";
    ImportReport ra, rb;
    ExportReport re;
    // Each thread writes its own report and passes empty hooks, so the threads share no test
    // variable that changes. What they compete for is the home's folder.
    std::thread ta([&] { ra = ImportArchive(h.folders, a.archive, h.words, {}); });
    std::thread tb([&] { rb = ImportArchive(h.folders, b.archive, h.words, {}); });
    std::thread te([&] { re = ExportDatabases(h.folders, mine, exported, h.texts, {}); });
    // The reports may be read after the joins and not before, and `h` must stay alive until all
    // three threads have ended.
    ta.join();
    tb.join();
    te.join();
    ASSERT_TRUE(ra.imported) << (ra.error ? ra.error->message : "");
    ASSERT_TRUE(rb.imported) << (rb.error ? rb.error->message : "");
    ASSERT_TRUE(re.written) << (re.error ? re.error->message : "");
    EXPECT_TRUE(re.missing.empty());

    auto load = ReadDataBases(h.folders.databases, h.words);
    ASSERT_TRUE(load);
    std::vector<std::string> names;
    // Either import may come first, so the order of the names is open. The numbers are not: they
    // must run from 1 to 6 without a gap or a repeat.
    for (size_t i = 0; i < load->rows.size(); ++i) {
      names.push_back(load->rows[i].RealName);
      EXPECT_EQ(load->rows[i].Number, std::to_string(i + 1));
    }
    std::sort(names.begin(), names.end());
    // The first two names belong to the home, the next two to a.exp and the last two to b.exp. A
    // lost update of the registry would drop two of them.
    EXPECT_EQ(names, (std::vector<std::string>{"bbbbbbbbbbbbz", "ccccccccccccz", "ddddddddddddz",
                                               "eeeeeeeeeeeez", "ffffffffffffz", "ggggggggggggz"}));
    for (const Source* s : {&a, &b})
      for (const auto& [name, content] : s->files)
        EXPECT_EQ(ReadFile(h.folders.databases + name), content) << name;
    // The last run to end must clear the work folder, although the runs overlapped while using it.
    EXPECT_FALSE(std::filesystem::exists(h.folders.temporary));

    // The export is whole: imported elsewhere, it brings both pairs as they were.
    TransferHome elsewhere;
    ImportReport back = ImportArchive(elsewhere.folders, exported, elsewhere.words, {});
    ASSERT_TRUE(back.imported) << (back.error ? back.error->message : "");
    EXPECT_EQ(back.added.size(), 2u);
    EXPECT_TRUE(back.left_out.empty());
    for (const auto& e : mine)
      for (const char* ext : {".prt", ".dbt"})
        EXPECT_EQ(ReadFile(elsewhere.folders.databases + e.RealName + ext),
                  ReadFile(h.folders.databases + e.RealName + ext));
  }
}

// A child process imports and is killed: at every moment the import reports (the last ones with the
// registry lock held and its files already beside their places), then at random times. After the next
// exclusive lock the registry holds the user's rows with none or all of the archive's, every row has
// its pair, and no file is there that neither the user nor a finished import put there; the next run
// removes the dead run's work folder.
TEST(ImportKilled, LeavesNoneOrAllOfTheImportAndNoLeftoverAfterTheNextLock) {
  TempDir out;
  const Source a = ExportRows(out, "a.exp", 3);
  // Returns the child's pid to the parent, which must reap it. The child calls ImportArchive on
  // the same folders and counts the moments it reports. A kill_at of 0 matches no moment, since
  // the count is raised to 1 before the first comparison.
  auto child = [&](const TransferHome& h, int kill_at) {
    const pid_t pid = fork();
    if (pid == 0) {
      int seen = 0;
      TransferHooks hooks;
      hooks.moment = [&](std::string_view) {
        // SIGKILL cannot be caught, so no destructor or handler tidies up, just as in a crash at
        // this point.
        if (++seen == kill_at) raise(SIGKILL);
      };
      ImportArchive(h.folders, a.archive, h.words, hooks);
      // Ends the child without exit handlers and without flushing buffers copied from the parent.
      // Returning instead would run the rest of the test twice and let the child's destructors
      // remove folders that the parent still uses.
      _exit(0);
    }
    return pid;
  };
  // Whether the import is in; fails the test on anything between.
  auto check = [&](TransferHome& h, const std::vector<TDatabaseEntry>& mine) {
    // Must come before the reads: taking the lock is what finishes or undoes the work of the dead
    // process, and until then leftovers are permitted.
    EXPECT_TRUE(RegistryLock::Acquire(h.folders.databases));
    auto load = ReadDataBases(h.folders.databases, h.words);
    EXPECT_TRUE(load);
    if (!load) return false;
    // Two rows of the user plus two of the archive make 4. Finding 3 would mean a half-done import
    // and fails below.
    const bool in = load->rows.size() == 4;
    EXPECT_TRUE(in || load->rows.size() == 2) << load->rows.size() << " rows";
    std::vector<std::string> expected = {"Databases.ini", "Databases.lock"};
    for (const auto& e : mine)
      for (const char* ext : {".prt", ".dbt"}) expected.push_back(e.RealName + ext);
    if (in)
      for (const auto& [name, content] : a.files) {
        // Names and contents both count: a row whose file is missing or cut short is no finished
        // import.
        expected.push_back(name);
        EXPECT_EQ(ReadFile(h.folders.databases + name), content);
      }
    std::sort(expected.begin(), expected.end());
    // Equality of the full lists exposes temporaries and journals left behind as well as missing
    // files.
    EXPECT_EQ(FolderNames(h.folders.databases), expected);
    return in;
  };

  // Filled by an undisturbed import, which also gives the duration that the random kills are
  // scaled by.
  int moments = 0;
  {
    TransferHome h;
    h.Register(2);
    TransferHooks count;
    count.moment = [&](std::string_view) { ++moments; };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ImportArchive(h.folders, a.archive, h.words, count).imported);
    const auto took = std::chrono::steady_clock::now() - start;
    // 1 + 1 + 1 + 4. The number is pinned so that a moment added or dropped in the import draws
    // attention to this test, whose first loop kills at each of them.
    ASSERT_EQ(moments, 7) << "work folder, extracted, lock taken, four temporaries";

    for (int k = 1; k <= moments; ++k) {
      SCOPED_TRACE("killed at moment " + std::to_string(k));
      TransferHome killed;
      const auto mine = killed.Register(2);
      int status = 0;
      // waitpid has to fill `status` before WIFSIGNALED reads it, which the && guarantees. A child
      // that got through to _exit(0) fails here, as then moment k was not reached.
      ASSERT_EQ(waitpid(child(killed, k), &status, 0) > 0 && WIFSIGNALED(status), true);
      EXPECT_FALSE(check(killed, mine)) << "every moment comes before the swap";
      // A later import in the same home has to work in spite of the dead one, and it is also the
      // run that removes the old work folder.
      ASSERT_TRUE(ImportArchive(killed.folders, a.archive, killed.words, {}).imported);
      EXPECT_TRUE(check(killed, mine));
      EXPECT_FALSE(std::filesystem::exists(killed.folders.temporary)) << "the dead run's work folder is gone";
    }

    // The fixed seed repeats the same random sequence, although the moments that the kills hit
    // still vary with the machine's speed.
    std::mt19937 gen(18);
    // One and a half times the measured duration in microseconds, so some kills can come after the
    // import is done. 20000 gives 30001, and the added 1 keeps the upper bound above zero.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 3 / 2 + 1;
    int in = 0;
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      TransferHome killed;
      const auto mine = killed.Register(2);
      const pid_t pid = child(killed, 0);
      usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, span)(gen)));
      // The child may have ended already. It stays a zombie until waitpid, so its pid cannot have
      // passed to another process and the signal then has no effect.
      kill(pid, SIGKILL);
      int status = 0;
      // Unlike above, the way the child ended is not checked, as both a kill and a normal exit are
      // possible.
      ASSERT_GT(waitpid(pid, &status, 0), 0);
      in += check(killed, mine);
      // Here the next run is an export, to show that it clears a dead import's work folder as
      // well.
      ASSERT_TRUE(
          ExportDatabases(killed.folders, mine, out.folder() + "after.exp", killed.texts, {}).written);
      EXPECT_FALSE(std::filesystem::exists(killed.folders.temporary)) << "the dead run's work folder is gone";
    }
    // Printed and not asserted, because how many imports get through depends on timing.
    std::cout << "[ killed ] " << in << " of 30 imports killed at random were whole\n";
  }
}

// A backslash counts as a separator, and "." and empty parts are dropped, so "./a//b" becomes
// "a/b". A part that is exactly ".." is refused even where the path would stay inside, as in
// "a/..", while "a..b" is an ordinary name. A drive is refused at the start of the name but not
// further in.
TEST(ZipEntryNames, SafePathsKeepTheirFoldersAndEscapesAreRefused) {
  const struct {
    const char* name;
    const char* path;  // nullptr: refused
  } kCases[] = {
      {"a.prt", "a.prt"},
      {"sub/a.prt", "sub/a.prt"},
      {"sub\\a.prt", "sub/a.prt"},
      {"./a//b", "a/b"},
      {"dir/", "dir"},
      {"a..b/c..", "a..b/c.."},
      {"x/C:y", "x/C:y"},
      {"../a", nullptr},
      {"a/../../b", nullptr},
      {"a/..", nullptr},
      {"..\\a", nullptr},
      {"/etc/passwd", nullptr},
      {"\\a", nullptr},
      {"C:\\a", nullptr},
      {"c:a", nullptr},
  };
  for (const auto& c : kCases) {
    auto p = SafeEntryPath(c.name);
    if (c.path) {
      ASSERT_TRUE(p) << c.name;
      EXPECT_EQ(*p, c.path) << c.name;
    } else {
      // Prints the accepted path on failure, which tells what the refused name had been turned
      // into.
      EXPECT_FALSE(p) << c.name << " -> " << (p ? *p : "");
    }
  }
}

// The four cases fit one formula: the larger of kExpansionFloor and archive size times
// kMaxExpansionRatio, then capped by the free space. With no free space the result is 0, so the
// cap applies after the floor.
TEST(ZipBudget, FreeSpaceAndRatioBoundTheExpansion) {
  EXPECT_EQ(ExtractionBudget(1000, 1ull << 40), kExpansionFloor) << "small archives get the floor";
  // The archive is 1 GiB and the free space large enough not to count, so the ratio alone decides.
  EXPECT_EQ(ExtractionBudget(1ull << 30, 1ull << 50), (1ull << 30) * kMaxExpansionRatio);
  EXPECT_EQ(ExtractionBudget(1ull << 30, 12345), 12345u) << "never beyond the free space";
  EXPECT_EQ(ExtractionBudget(1000, 0), 0u);
}

// The line may end in CRLF or in LF alone, but nothing else may differ: a trailing space, another
// year or a UTF-8 byte order mark in front each make it not current.
TEST(ImportRegistry, TheGenerationIsDecidedByTheExactFirstLine) {
  EXPECT_TRUE(IsCurrentGeneration(";Databases - NOT EDIT - v.2020\r\nNumberDatabases:0\r\n"));
  EXPECT_TRUE(IsCurrentGeneration(";Databases - NOT EDIT - v.2020\nx"));
  EXPECT_FALSE(IsCurrentGeneration(";Databases - NOT EDIT - v.2020 \r\n"));
  EXPECT_FALSE(IsCurrentGeneration(";Databases - NOT EDIT - v.2021\r\n"));
  EXPECT_FALSE(IsCurrentGeneration("\xEF\xBB\xBF;Databases - NOT EDIT - v.2020\r\n"));
}

TEST(ImportRegistry, ZeroValuesShowAsTheRegistryShowsThem) {
  std::string text = ";Databases - NOT EDIT - v.2020\r\nNumberDatabases:1\r\n\r\n";
  const char* keys[] = {"Active:",       "NameDatabase:", "Include:",    "Exclude:",     "TotalItems:",
                        "SizeDatabase:", "TimeIndex:",    "LastUpdate:", "ScheduledDB:", "Every:",
                        "TimeEvery:",    "StartDate:",    "StartTime:",  "RealName:",    "ID:"};
  // Holds edge values on purpose: zeros in the numeric fields, and "maybe" for ScheduledDB, which
  // is neither True nor False.
  const char* values[] = {"True",  "n", "/a/[///]", "",  "0", "0",   "-",  "0",
                          "maybe", "1", "1",        "0", "0", "rrr", "<x>"};
  for (int k = 0; k < 15; ++k)
    text += std::string(16 - std::string(keys[k]).size(), ' ') + keys[k] + values[k] + "\r\n";
  auto rows = ParseArchiveRegistry(text, false, TableWords(UiText()));  // no empty 16th line: still a block
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows->size(), 1u);
  const TDatabaseEntry& e = (*rows)[0];
  // Zero is shown in two ways: a LastUpdate of 0 gives an empty text, whereas size and item count
  // give "0".
  EXPECT_EQ(e.LastUpdateText, "");
  EXPECT_EQ(e.DatabaseSize, "0");
  EXPECT_EQ(e.Items, "0");
  // An unknown ScheduledDB value leaves both schedule fields empty and does not make the registry
  // invalid.
  EXPECT_EQ(e.ScheduledText, "");
  EXPECT_EQ(e.TypeSheduled, "");
  // The text says Active True, but a row parsed from an archive comes out unchecked.
  EXPECT_FALSE(e.Checked);
  EXPECT_EQ(e.Status, "");
  // Derived from Include by turning each "[///]" into ";", so "/a/[///]" becomes "/a/;".
  EXPECT_EQ(e.IncludedFolder, "/a/;");
}

}  // namespace
}  // namespace quelstor
