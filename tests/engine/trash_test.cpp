// The desktop's trash: a trashed entry lands in files/ with an info file in info/ naming its
// original path (percent-escaped bytes) and deletion time, as file managers read them; an entry on
// another filesystem goes to the trash at the top of its own mount, never copied across.
#include "fileops/trash.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace quelstor {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// XDG_DATA_HOME pointed into a temporary folder for the test's length.
class TrashTest : public ::testing::Test {
 protected:
  // Leaves the data folder uncreated, so a first MoveToTrash has to make the trash folders itself.
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    had_old_ = old != nullptr;
    // Copied before the setenv below, which may invalidate the pointer getenv gave.
    if (had_old_) old_ = old;
    ::setenv("XDG_DATA_HOME", (dir_.folder() + "data").c_str(), 1);
  }
  // A variable that was unset is removed again rather than set to empty, which is why had_old_ is
  // kept apart from old_.
  void TearDown() override {
    if (had_old_)
      ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  std::string Trash() const { return dir_.folder() + "data/Trash"; }
  TempDir dir_;
  bool had_old_ = false;
  std::string old_;
};

// 2024-03-05 14:07:09 local time.
std::time_t When() {
  std::tm tm{};
  // Years count from 1900 and months from 0, so 124 and 2 are March 2024.
  tm.tm_year = 124;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 14;
  tm.tm_min = 7;
  tm.tm_sec = 9;
  // Lets mktime work out daylight saving for the date; a fixed 0 would shift the hour in a zone
  // where it is in force.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TEST_F(TrashTest, AFileGoesToFilesWithItsInfoBeside) {
  // The byte E9 alone is not valid UTF-8: a name is handled as bytes, kept raw in files/ and
  // escaped only in the info's Path.
  const std::string file = dir_.folder() + "docs/caf\xe9 & co.txt";
  WriteFile(file, "content");
  const auto trashed = MoveToTrash(file, When());
  ASSERT_TRUE(trashed.ok()) << trashed.error().message;
  EXPECT_EQ(trashed->trash_folder, Trash());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadFile(Trash() + "/files/caf\xe9 & co.txt"), "content");
  char real[PATH_MAX];
  // The info holds the resolved path, which differs from the one passed in if the temporary folder
  // is reached through a symlink. The parent is resolved because the file itself has moved away.
  ASSERT_NE(::realpath((dir_.folder() + "docs").c_str(), real), nullptr);
  EXPECT_EQ(ReadFile(Trash() + "/info/caf\xe9 & co.txt.trashinfo"),
            "[Trash Info]\nPath=" + TrashPathEscape(std::string(real)) +
                "/caf%E9%20%26%20co.txt\nDeletionDate=2024-03-05T14:07:09\n");
}

TEST_F(TrashTest, ASecondEntryOfTheSameNameGetsAFreeName) {
  // The first move frees the path, so the second round trashes a new file from the same place.
  for (const char* content : {"first", "second"}) {
    WriteFile(dir_.folder() + "a/report.pdf", content);
    ASSERT_TRUE(MoveToTrash(dir_.folder() + "a/report.pdf", When()).ok());
  }
  EXPECT_EQ(ReadFile(Trash() + "/files/report.pdf"), "first");
  // The number goes before the extension, and the info file takes the same new name, which keeps
  // the two paired.
  EXPECT_EQ(ReadFile(Trash() + "/files/report.2.pdf"), "second");
  EXPECT_TRUE(fs::exists(Trash() + "/info/report.2.pdf.trashinfo"));
}

TEST_F(TrashTest, AFolderIsTrashedWhole) {
  WriteFile(dir_.folder() + "tree/sub/x", "x");
  ASSERT_TRUE(MoveToTrash(dir_.folder() + "tree", When()).ok());
  EXPECT_EQ(ReadFile(Trash() + "/files/tree/sub/x"), "x");
  EXPECT_TRUE(fs::exists(Trash() + "/info/tree.trashinfo"));
}

TEST_F(TrashTest, AMissingEntryIsAnErrorAndLeavesNoInfo) {
  const auto trashed = MoveToTrash(dir_.folder() + "nothing", When());
  ASSERT_FALSE(trashed.ok());
  EXPECT_EQ(trashed.error().code, ENOENT);
  // An info file left here would describe an entry that files/ does not hold.
  EXPECT_FALSE(fs::exists(Trash() + "/info/nothing.trashinfo"));
}

TEST_F(TrashTest, AnEntryOnAnotherMountGoesToTheTrashOfThatMount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
  const std::string top = dir_.folder() + "disk";
  fs::create_directories(top);
  // A fresh tmpfs is a filesystem of its own even though its mount point lies inside the temporary
  // folder.
  ASSERT_EQ(::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=256k"), 0);
  WriteFile(top + "/photos/p 1.jpg", "jpeg");
  const auto trashed = MoveToTrash(top + "/photos/p 1.jpg", When());
  const std::string own = top + "/.Trash-" + std::to_string(::getuid());
  // A failed move is asserted only after the unmount, since ASSERT returns at once and would leave
  // the tmpfs mounted.
  if (trashed.ok()) {
    EXPECT_EQ(trashed->trash_folder, own);
    EXPECT_EQ(ReadFile(own + "/files/p 1.jpg"), "jpeg");
    // Relative to the top of the mount, so the disk's trash still fits when it is mounted elsewhere.
    EXPECT_EQ(ReadFile(own + "/info/p 1.jpg.trashinfo"),
              "[Trash Info]\nPath=photos/p%201.jpg\nDeletionDate=2024-03-05T14:07:09\n");
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    // The mask takes in the setuid, setgid and sticky bits, so the mode must be exactly 0700. As
    // lstat does not follow links, a symlink in the folder's place would not pass on its target's
    // mode.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(fs::exists(Trash() + "/files/p 1.jpg"));
  }
  ::umount2(top.c_str(), MNT_DETACH);
  ASSERT_TRUE(trashed.ok()) << trashed.error().message;
}

TEST_F(TrashTest, ASharedStickyTrashOfTheMountIsUsedFirst) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
  const std::string top = dir_.folder() + "disk";
  fs::create_directories(top);
  ASSERT_EQ(::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=256k"), 0);
  // The mode is set by a separate chmod because the umask would cut down the one given at
  // creation. Within this shared folder each user has a subfolder named by uid, such as .Trash/0
  // for root.
  fs::create_directories(top + "/.Trash");
  ::chmod((top + "/.Trash").c_str(), 01777);
  WriteFile(top + "/f", "f");
  const auto trashed = MoveToTrash(top + "/f", When());
  // Looked up before the unmount, as the files vanish with the tmpfs.
  const bool landed = fs::exists(top + "/.Trash/" + std::to_string(::getuid()) + "/files/f");
  ::umount2(top.c_str(), MNT_DETACH);
  ASSERT_TRUE(trashed.ok());
  EXPECT_TRUE(landed);
}

TEST(TrashPathEscape, KeepsUnreservedBytesAndSlashes) {
  // Escaping works byte by byte: the two bytes C3 A9 become %C3%A9. A percent sign is escaped even
  // where it already begins an escape, so %25 gives %2525 and one decoding restores the original
  // name.
  const std::pair<std::string, std::string> kCases[] = {
      {"/home/u/a b.txt", "/home/u/a%20b.txt"},
      {"/x/%25", "/x/%2525"},
      {"/\xc3\xa9t\xc3\xa9", "/%C3%A9t%C3%A9"},
      {"/a-b_c.d~e", "/a-b_c.d~e"},
      {"/q?#", "/q%3F%23"},
  };
  for (const auto& [in, out] : kCases) EXPECT_EQ(TrashPathEscape(in), out) << in;
}

}  // namespace
}  // namespace quelstor
