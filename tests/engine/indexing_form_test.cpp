// The New and Edit Ok rules, the disk identity of folders, and reading the system's mount table.
#include <cstdlib>
#include <set>

#include "core/registry.h"
#include "shell/table_words.h"
#include "indexing/database_form.h"
#include "indexing/mountinfo.h"
#include "indexing_support.h"

namespace quelstor {
namespace {

using testing::FakeInventory;

// Shared inventory: "/" has no serial, so an absolute path outside the two identified mounts
// resolves to "<null>" instead of failing. It is returned by value, so a test can change a serial
// or set a failure on its own copy. The order matters too, because the edit test reaches the CAM
// disk as disks[1].
FakeInventory TwoDisks() {
  FakeInventory inv;
  inv.disks = {{"/", "<null>"}, {"/media/ana/CAM", "1234-ABCD"}, {"/mnt/data", "0e5f6a7b-uuid"}};
  return inv;
}

// A path under /media/ana/CAM also lies under "/", so the deepest mount holding it has to win.
// Repeated disks keep their repeated tokens: two folders on CAM give two tokens, which keeps the
// tokens in step with the folders. The indexing run answers status "05" when there are fewer
// tokens than folders.
TEST(DiskIdentity, OneTokenPerFolderFromTheMountThatHoldsIt) {
  FakeInventory inv = TwoDisks();
  struct Case {
    std::vector<std::string> lines;
    std::string id;
  } cases[] = {
      {{"/media/ana/CAM/dcim"}, "<1234-ABCD>"},
      {{"/media/ana/CAM/a", "", "  ", "/mnt/data/b"}, "<1234-ABCD><0e5f6a7b-uuid>"},  // blank lines: no token
      {{"/media/ana/CAM", "/media/ana/CAM/x"}, "<1234-ABCD><1234-ABCD>"},
      {{"/media/ana/CAMERA/x"}, "<null>"},  // a prefix only at a "/" boundary: this is on "/"
      {{"/media/ana/cam/x"}, "<null>"},     // mount points are case-sensitive
      {{"relative/path", "C:\\Data", "\\\\server\\share"}, "<null><null><null>"},
      {{" /mnt/data/b\t"}, "<0e5f6a7b-uuid>"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    auto id = GetDiskID(c.lines, inv);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, c.id) << ::testing::PrintToString(c.lines);
  }
  // "/x" would resolve to "<null>" on a readable list, so a failed inventory must surface as an
  // error here and not pass for a disk without serial.
  inv.failure = "cannot read the list of disks: test";
  EXPECT_FALSE(GetDiskID({"/x"}, inv));
}

// The kernel writes a space in a mount point as \040 and a backslash as \134, so "My Photos" and
// "back\slash" show the decoding. /mnt/disk is expected once in the list, carrying the source of
// its later mount, /dev/sde1.
TEST(MountTable, EscapesUndoneAndTheLaterOfTwoMountsWins) {
  auto mounts = ParseMountInfo(testing::ReadFile(QUELSTOR_FIXTURES "/indexing/mountinfo.txt"));
  std::vector<std::string> points;
  for (const auto& m : mounts) points.push_back(m.mount_point);
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/proc", "/media/ana/My Photos", "/mnt/back\\slash",
                                              "/mnt/disk"}));
  EXPECT_EQ(mounts[2].source, "/dev/sdb1");
  EXPECT_EQ(mounts[2].major, 8u);
  EXPECT_EQ(mounts[2].minor, 17u);
  EXPECT_EQ(mounts.back().source, "/dev/sde1");
}

// The machine's disks are unknown here, so only what must hold on any of them is checked: "/"
// resolves to itself, and a disk without a serial still carries a non-empty marker.
TEST(MountTable, TheSystemInventoryListsTheRootFolder) {
  auto disks = SystemDiskInventory()->Disks();
  ASSERT_TRUE(disks) << disks.error().message;
  EXPECT_EQ(DrivePartOf("/", *disks), "/");
  for (const auto& d : *disks) EXPECT_FALSE(d.serial.empty()) << d.name;
}

TEST(MountTable, AFilesystemImageGivesItsUuid) {
  if (std::system("command -v mkfs.vfat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mkfs.vfat";
  testing::TempDir dir;
  const std::string image = dir.folder() + "fat.img";
  // The volume ID is given as eight hex digits and must come back in its dashed form, 1234-ABCD.
  // The image stays a plain file that is read directly, so neither root nor a mount is needed.
  const std::string cmd =
      "truncate -s 4M '" + image + "' && mkfs.vfat -i 1234ABCD '" + image + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ProbeFilesystemUuid(image), "1234-ABCD");
  // An unreadable path yields an empty string, not an error.
  EXPECT_EQ(ProbeFilesystemUuid(dir.folder() + "missing.img"), "");
}

// The check looks at the text before trimming: three spaces pass as a title and a lone newline
// passes as a folder list, while an empty string fails in either field. CanConfirm and
// NewDatabaseEntry must agree on each case. The inventory works here, so a refusal can come only
// from the form.
TEST(DatabaseForm, OkNeedsARawTitleAndARawIncludeText) {
  struct Case {
    const char *title, *include;
    bool ok;
  } cases[] = {
      {"T", "/a", true}, {"", "/a", false}, {"T", "", false}, {"   ", "/a", true}, {"T", "\n", true}};
  FakeInventory inv = TwoDisks();
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  for (const auto& c : cases) {
    DatabaseForm form = NewDatabaseForm(100);
    form.title = c.title;
    form.include_text = c.include;
    EXPECT_EQ(CanConfirm(form), c.ok) << c.title << "|" << c.include;
    EXPECT_EQ(NewDatabaseEntry(form, 1, 100, inv, words).ok(), c.ok) << c.title << "|" << c.include;
  }
}

TEST(DatabaseForm, NewWritesTheTrimmedFieldsOfANewQueuedRow) {
  FakeInventory inv = TwoDisks();
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  DatabaseForm form = NewDatabaseForm(1600000000);
  form.title = "  Photos \t";
  // Mixed line ends, a blank line and outer spaces must all vanish: the text yields exactly two
  // folders, hence two tokens in the ID below.
  form.include_text = " /media/ana/CAM/a \r\n\r\n/mnt/data/b\n";
  form.exclude_text = "/media/ana/CAM/a/tmp\n";
  auto e = NewDatabaseEntry(form, 3, 1600000000, inv, words);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->Checked);
  EXPECT_EQ(e->Number, "3");
  EXPECT_EQ(e->NameDatabase, "Photos");
  // Include closes each folder with the field separator, the last one too, while IncludedFolder
  // holds the same list with semicolons for reading.
  EXPECT_EQ(e->Include, "/media/ana/CAM/a[///]/mnt/data/b[///]");
  EXPECT_EQ(e->IncludedFolder, "/media/ana/CAM/a;/mnt/data/b;");
  EXPECT_EQ(e->Exclude, "/media/ana/CAM/a/tmp[///]");
  EXPECT_EQ(e->ExcludedFolder, "/media/ana/CAM/a/tmp;");
  EXPECT_EQ(e->ID, "<1234-ABCD><0e5f6a7b-uuid>");
  EXPECT_EQ(e->Status, "Queued");
  EXPECT_EQ(e->TypeStatus, "01");
  // Joins four fields to compare them at once; each is expected to be "0".
  EXPECT_EQ(e->TotalItems + e->Items + e->SizeDatabase + e->DatabaseSize, "0000");
  EXPECT_EQ(e->TimeIndex, "-");
  EXPECT_EQ(e->LastUpdate, "1600000000");
  EXPECT_EQ(e->LastUpdateText, FormatDateTime(1600000000, fmt));
  EXPECT_EQ(e->ScheduledText, "No");
  EXPECT_EQ(e->TypeSheduled, "0");
  EXPECT_EQ(e->Every, "12");
  EXPECT_EQ(e->TimeEvery, "1");
  EXPECT_EQ(e->StartDate, "1600000000");
  EXPECT_EQ(e->StartTime, "1600000000");
  EXPECT_EQ(e->SheduledRun, "");
  ASSERT_EQ(e->RealName.size(), 13u);
  std::set<char> letters;
  // 200 names of 13 letters make 2600 draws, so with even odds a missing letter among the 25 is
  // practically impossible. The set is sorted, so its first and last elements are the lowest and
  // highest letters drawn.
  for (int i = 0; i < 200; ++i)
    for (char c : RandomRealName()) letters.insert(c);
  EXPECT_EQ(*letters.begin(), 'a');
  EXPECT_EQ(*letters.rbegin(), 'y') << "25 letters, never z";
  EXPECT_EQ(letters.size(), 25u);
}

TEST(DatabaseForm, EditRecomputesTheIdOnlyWhenTheFolderListsChange) {
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  FakeInventory inv = TwoDisks();
  DatabaseForm start = NewDatabaseForm(5);
  start.title = "T";
  start.include_text = "/media/ana/CAM/data";
  const TDatabaseEntry original = *NewDatabaseEntry(start, 1, 5, inv, words);
  // Changed after the original row was made, so a recomputed ID differs visibly. Without it the
  // case with an added exclusion would get the same ID again and prove nothing.
  inv.disks[1].serial = "NEW-SERIAL";  // the disk was reformatted since

  struct Case {
    const char* name;
    std::string include, exclude, title;
    bool id_recomputed;
  } cases[] = {
      {"title only", "/media/ana/CAM/data\n", "", "Other", false},
      {"letter case of a folder", "/MEDIA/ANA/cam/DATA\n", "", "T", false},
      {"a folder added", "/media/ana/CAM/data\n/mnt/data\n", "", "T", true},
      {"an exclusion added", "/media/ana/CAM/data\n", "/media/ana/CAM/data/x", "T", true},
  };
  // Folder lists are compared without regard to letter case. Had the lower-case "cam" path been
  // looked up again, it would have fallen on "/" and turned the ID into "<null>", because mount
  // points are case-sensitive.
  for (const auto& c : cases) {
    TDatabaseEntry e = original;
    DatabaseForm form = EditDatabaseForm(e);
    EXPECT_EQ(form.include_text, "/media/ana/CAM/data\n");
    form.include_text = c.include;
    form.exclude_text = c.exclude;
    form.title = c.title;
    // The result is an optional error, so false means the edit was applied.
    ASSERT_FALSE(ApplyDatabaseEdit(e, form, original.Include, original.Exclude, inv, TableWords(texts))) << c.name;
    EXPECT_EQ(e.ID != original.ID, c.id_recomputed) << c.name << ": " << e.ID;
    EXPECT_EQ(e.NameDatabase, c.title) << c.name;
    EXPECT_EQ(e.RealName, original.RealName);
    EXPECT_EQ(e.Status, original.Status);
  }
  TDatabaseEntry e = original;
  DatabaseForm form = EditDatabaseForm(e);
  form.scheduled = true;
  form.every = "3";
  form.time_every = 3;
  ASSERT_FALSE(ApplyDatabaseEdit(e, form, original.Include, original.Exclude, inv, TableWords(texts)));
  EXPECT_EQ(e.ScheduledText, "Yes");
  EXPECT_EQ(e.TypeSheduled, "1");
  EXPECT_EQ(e.TimeEvery, "3");
  EXPECT_TRUE(EditDatabaseForm(e).scheduled);

  // The folder list changes as well, so the edit needs the inventory. The failure must come before
  // any field is written: even the title, which needs no disk, stays "T".
  inv.failure = "cannot read the list of disks: test";  // no inventory: nothing changes
  form.title = "Changed";
  form.include_text = "/elsewhere";
  auto err = ApplyDatabaseEdit(e, form, original.Include, original.Exclude, inv, TableWords(texts));
  EXPECT_TRUE(err);
  EXPECT_EQ(e.NameDatabase, "T");
  EXPECT_EQ(e.Include, original.Include);
  EXPECT_FALSE(NewDatabaseEntry(form, 1, 5, inv, words));
}

}  // namespace
}  // namespace quelstor
