#include <gtest/gtest.h>

#include "transfer/export_archive.h"
#include "transfer/import_archive.h"
#include "transfer/zip_archive.h"
#include "transfer_support.h"

namespace quelstor {
namespace {

using testing::Fixture;
using testing::Quoted;
using testing::ReadFile;
using testing::Shell;
using testing::TempDir;
using testing::TransferHome;
using testing::WriteFile;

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
  for (auto& e : registered)
    for (const char* ext : {".prt", ".dbt"})
      WriteFile(out.folder() + "expect/" + e.RealName + ext,
                ReadFile(other.folders.databases + e.RealName + ext));
  return archive;
}

TEST(Import, TwoDatabasesIntoThreeRowsBecomeRowsFourAndFiveInactive) {
  TempDir out;
  std::vector<TDatabaseEntry> source;
  const std::string archive = ExportTwo(out, &source);
  TransferHome h;
  h.Register(3);
  ImportReport r = ImportArchive(h.folders, archive, h.texts, h.fmt, h.Hooks());
  ASSERT_TRUE(r.imported) << (r.error ? r.error->message : "");
  EXPECT_FALSE(r.v5);
  EXPECT_EQ(h.log, kCurrentLog);
  EXPECT_EQ(h.progress, (std::vector<int>{1, 2, 7, 0}));
  EXPECT_FALSE(std::filesystem::exists(h.folders.temporary));

  auto load = ReadDataBases(h.folders.databases, h.texts, h.fmt);
  ASSERT_TRUE(load);
  ASSERT_EQ(load->rows.size(), 5u);
  EXPECT_TRUE(load->rows[0].Checked) << "rows already registered are not changed";
  for (int i : {3, 4}) {
    const TDatabaseEntry& e = load->rows[static_cast<size_t>(i)];
    const TDatabaseEntry& s = source[static_cast<size_t>(i - 3)];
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
  EXPECT_EQ(r.added[1].Number, "5");
  const std::string registry = h.Registry();
  EXPECT_NE(registry.find("NumberDatabases:5\r\n"), std::string::npos);
  EXPECT_EQ(registry.find("Active:True", registry.find("NameDatabase:db3")), std::string::npos)
      << "the added blocks read Active:False";
}

TEST(Import, TheSameArchiveTwiceAddsSecondRowsThatShareTheIndexFiles) {
  TempDir out;
  std::vector<TDatabaseEntry> source;
  const std::string archive = ExportTwo(out, &source);
  TransferHome h;
  ASSERT_TRUE(ImportArchive(h.folders, archive, h.texts, h.fmt, {}).imported);
  WriteFile(h.folders.databases + source[0].RealName + ".dbt", "re-indexed here\r\n");
  ASSERT_TRUE(ImportArchive(h.folders, archive, h.texts, h.fmt, {}).imported);
  auto load = ReadDataBases(h.folders.databases, h.texts, h.fmt);
  ASSERT_EQ(load->rows.size(), 4u);
  EXPECT_EQ(load->rows[2].RealName, load->rows[0].RealName);
  EXPECT_EQ(load->rows[3].Number, "4");
  EXPECT_EQ(ReadFile(h.folders.databases + source[0].RealName + ".dbt"),
            ReadFile(out.folder() + "expect/" + source[0].RealName + ".dbt"))
      << "a current archive's index files replace those of the same name";
}

TEST(Import, OtherRootFilesLandInTheDatabasesFolderAndANestedDbpIsUnpacked) {
  TempDir src;
  WriteFile(src.folder() + "Databases.ini", ";Databases - NOT EDIT - v.2020\r\nNumberDatabases:0\r\n\r\n");
  WriteFile(src.folder() + "readme.txt", "hello\r\n");
  WriteFile(src.folder() + "extra.txt", "from the dbp\r\n");
  WriteFile(src.folder() + "sub/deep.txt", "stays in tmp\r\n");
  ASSERT_FALSE(WriteZipArchive(src.folder() + "inner.dbp", {{"extra.txt", src.folder() + "extra.txt"}}));
  ASSERT_FALSE(WriteZipArchive(src.folder() + "a.exp", {{"Databases.ini", src.folder() + "Databases.ini"},
                                                        {"readme.txt", src.folder() + "readme.txt"},
                                                        {"sub/deep.txt", src.folder() + "sub/deep.txt"},
                                                        {"inner.dbp", src.folder() + "inner.dbp"},
                                                        {".lock", src.folder() + "readme.txt"},
                                                        {"aaaaaaaaaaaaa.dbn", src.folder() + "readme.txt"}}));
  TransferHome h;
  h.Register(1);
  WriteFile(h.folders.databases + "inner.dbp", "old");
  WriteFile(h.folders.databases + ".lock", "");
  WriteFile(h.folders.databases + "aaaaaaaaaaaaa.dbn", "own");
  ImportReport r = ImportArchive(h.folders, src.folder() + "a.exp", h.texts, h.fmt, h.Hooks());
  ASSERT_TRUE(r.imported) << (r.error ? r.error->message : "");
  EXPECT_EQ(ReadFile(h.folders.databases + "readme.txt"), "hello\r\n");
  EXPECT_EQ(ReadFile(h.folders.databases + "extra.txt"), "from the dbp\r\n");
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "inner.dbp"))
      << "a .dbp is unpacked, never kept";
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "deep.txt"));
  EXPECT_EQ(ReadFile(h.folders.databases + ".lock"), "") << "the program's own names are left alone";
  EXPECT_EQ(ReadFile(h.folders.databases + "aaaaaaaaaaaaa.dbn"), "own")
      << "a name index fits only the pair it was written with: never landed from an archive";
  EXPECT_EQ(ReadDataBases(h.folders.databases, h.texts, h.fmt)->rows.size(), 1u);
}

TEST(Import, AnArchiveWithoutRegistryAddsNothingAndStillRewritesTheRegistry) {
  TempDir src;
  WriteFile(src.folder() + "readme.txt", "hello\r\n");
  ASSERT_FALSE(WriteZipArchive(src.folder() + "a.exp", {{"readme.txt", src.folder() + "readme.txt"}}));
  TransferHome h;
  h.Register(1);
  ImportReport r = ImportArchive(h.folders, src.folder() + "a.exp", h.texts, h.fmt, h.Hooks());
  ASSERT_TRUE(r.imported);
  EXPECT_EQ(h.log, (std::vector<std::string>{"Begin Decompress ...", "End Decompress ...",
                                             "Update Databases ...", "", "Successful!", ""}));
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "readme.txt"));
  EXPECT_EQ(h.progress.back(), 0);
}

TEST(Import, ArchivesOfZipAndOfPythonDeflatedOrStoredImport) {
  TempDir src;
  WriteFile(src.folder() + "Databases.ini",
            testing::ReadFile(std::string(QUELSTOR_FIXTURES) + "/search/databases/Databases.ini"));
  for (const char* f : {"photosaaaaaaa.prt", "photosaaaaaaa.dbt", "musicbbbbbbbb.prt", "musicbbbbbbbb.dbt"})
    WriteFile(src.folder() + f, ReadFile(std::string(QUELSTOR_FIXTURES) + "/search/databases/" + f));
  const std::string files =
      "Databases.ini photosaaaaaaa.prt photosaaaaaaa.dbt musicbbbbbbbb.prt musicbbbbbbbb.dbt";
  ASSERT_EQ(Shell("cd " + Quoted(src.folder()) + " && zip -q zip.exp " + files), 0);
  for (const char* method : {"ZIP_DEFLATED", "ZIP_STORED"})
    ASSERT_EQ(Shell(std::string("cd ") + Quoted(src.folder()) +
                    " && python3 -c 'import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile." +
                    method +
                    ") as z:\n"
                    "    [z.write(f) for f in sys.argv[2:]]' " +
                    method + ".exp " + files),
              0);
  const size_t expected = ParseDataBases(ReadFile(src.folder() + "Databases.ini"), {}, {}).rows.size();
  ASSERT_GT(expected, 0u);
  for (const char* archive : {"zip.exp", "ZIP_DEFLATED.exp", "ZIP_STORED.exp"}) {
    TransferHome h;
    ImportReport r = ImportArchive(h.folders, src.folder() + archive, h.texts, h.fmt, {});
    ASSERT_TRUE(r.imported) << archive << ": " << (r.error ? r.error->message : "");
    EXPECT_EQ(r.added.size(), expected) << archive;
    EXPECT_EQ(ReadFile(h.folders.databases + "musicbbbbbbbb.dbt"),
              ReadFile(src.folder() + "musicbbbbbbbb.dbt"))
        << archive;
  }
}

TEST(ImportV5, AV5ArchiveConvertsByteExactWithTheStagesOfItsLog) {
  TransferHome h;
  h.Register(1);
  ImportReport r = ImportArchive(h.folders, Fixture("v5.exp"), h.texts, h.fmt, h.Hooks());
  ASSERT_TRUE(r.imported) << (r.error ? r.error->message : "");
  EXPECT_TRUE(r.v5);
  EXPECT_EQ(h.log,
            (std::vector<std::string>{"Begin Decompress ...", "End Decompress ...", "Read Databases ...",
                                      "Convert Databases PRT to UTF-8 ...", "Databases PRT: 0",
                                      "Convert Databases DBT to UTF-8 ... (Wait)", "Databases DBT: 0",
                                      "Convert Databases PRT v5 to v2020 ...", "Databases PRT: 0",
                                      "Convert Databases DBT v5 to v2020 ... (Wait)", "Databases DBT: 0",
                                      "Ending ...", "Update Databases ...", "", "Successful!", ""}));
  EXPECT_EQ(h.progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
  for (const char* f : {"v5aaaaaaaaaaa.prt", "v5aaaaaaaaaaa.dbt"})
    EXPECT_EQ(ReadFile(h.folders.databases + f), ReadFile(Fixture("v5_expected/") + f)) << f;
  EXPECT_FALSE(std::filesystem::exists(h.folders.databases + "notes.txt")) << "other v5 files are not moved";

  auto load = ReadDataBases(h.folders.databases, h.texts, h.fmt);
  ASSERT_EQ(load->rows.size(), 2u);
  const TDatabaseEntry& e = load->rows[1];
  EXPECT_EQ(e.Number, "2");
  EXPECT_FALSE(e.Checked);
  EXPECT_EQ(e.NameDatabase, "Old photos \xC3\xA9t\xC3\xA9");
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

TEST(ImportV5, ASecondImportKeepsTheIndexFilesOfTheFirst) {
  TransferHome h;
  ASSERT_TRUE(ImportArchive(h.folders, Fixture("v5.exp"), h.texts, h.fmt, {}).imported);
  WriteFile(h.folders.databases + "v5aaaaaaaaaaa.dbt", "indexed here since\r\n");
  ASSERT_TRUE(ImportArchive(h.folders, Fixture("v5.exp"), h.texts, h.fmt, {}).imported);
  EXPECT_EQ(ReadFile(h.folders.databases + "v5aaaaaaaaaaa.dbt"), "indexed here since\r\n");
  EXPECT_EQ(ReadDataBases(h.folders.databases, h.texts, h.fmt)->rows.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(h.folders.temporary));
}

// Every archive below also holds a valid registry of one database, so a reader that overlooked the
// fault would add a row.
TEST(ImportHostile, NothingLeavesTmpNoRowIsAddedAndTheLogSaysWhy) {
  const struct {
    const char* fixture;
    const char* says;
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
      {"hostile_lying_size.exp", "trapaaaaaaaaa.dbt"},
      {"no_such_archive.exp", "No such file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    TransferHome h;
    h.Register(1);
    const std::string registry_before = h.Registry();
    const auto tree_before = h.Tree();
    ImportReport r = ImportArchive(h.folders, Fixture(c.fixture), h.texts, h.fmt, h.Hooks());
    EXPECT_FALSE(r.imported);
    EXPECT_TRUE(r.added.empty());
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->message.find(c.says), std::string::npos) << r.error->message;
    ASSERT_GE(h.log.size(), 2u);
    EXPECT_EQ(h.log[h.log.size() - 2], "Error: " + r.error->message);
    EXPECT_EQ(h.log.back(), "Nothing was imported.");
    EXPECT_EQ(h.progress.back(), 0);
    EXPECT_EQ(h.Registry(), registry_before);
    EXPECT_EQ(h.Tree(), tree_before) << "nothing written beside tmp, tmp removed, no index file moved";
    EXPECT_FALSE(std::filesystem::exists("/quelstor-evil-absolute.txt"));
    EXPECT_FALSE(std::filesystem::exists(h.home.path().parent_path() / "evil.txt"));
  }
}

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
      EXPECT_FALSE(p) << c.name << " -> " << (p ? *p : "");
    }
  }
}

TEST(ZipBudget, FreeSpaceAndRatioBoundTheExpansion) {
  EXPECT_EQ(ExtractionBudget(1000, 1ull << 40), kExpansionFloor) << "small archives get the floor";
  EXPECT_EQ(ExtractionBudget(1ull << 30, 1ull << 50), (1ull << 30) * kMaxExpansionRatio);
  EXPECT_EQ(ExtractionBudget(1ull << 30, 12345), 12345u) << "never beyond the free space";
  EXPECT_EQ(ExtractionBudget(1000, 0), 0u);
}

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
  const char* values[] = {"True",  "n", "/a/[///]", "",  "0", "0",   "-",  "0",
                          "maybe", "1", "1",        "0", "0", "rrr", "<x>"};
  for (int k = 0; k < 15; ++k)
    text += std::string(16 - std::string(keys[k]).size(), ' ') + keys[k] + values[k] + "\r\n";
  auto rows =
      ParseArchiveRegistry(text, false, UiText(), DisplayFormat());  // no empty 16th line: still a block
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows->size(), 1u);
  const TDatabaseEntry& e = (*rows)[0];
  EXPECT_EQ(e.LastUpdateText, "");
  EXPECT_EQ(e.DatabaseSize, "0");
  EXPECT_EQ(e.Items, "0");
  EXPECT_EQ(e.ScheduledText, "");
  EXPECT_EQ(e.TypeSheduled, "");
  EXPECT_FALSE(e.Checked);
  EXPECT_EQ(e.Status, "");
  EXPECT_EQ(e.IncludedFolder, "/a/;");
}

}  // namespace
}  // namespace quelstor
