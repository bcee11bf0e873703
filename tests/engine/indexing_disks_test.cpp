// Disks that come and go: a recorded disk mounted nowhere is "Error: Path not Found" whatever sits at
// the folder's path now, and its catalogue stays; a recorded disk that is present while the folder's
// path is on another one is "Error: Different Disk"; the identity is read afresh at each run.
// The fake inventory covers the rules; loop-mounted images (root only) check them against the system.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "core/registry.h"
#include "shell/table_words.h"
#include "indexing/indexing_run.h"
#include "indexing_support.h"

namespace quelstor {
namespace {

using testing::FakeInventory;
using testing::MakeTree;
using testing::ReadFile;
using testing::TempDir;

struct DiskFixture {
  TempDir home;
  AppFolders folders = AppFolders::FromProgramFolder(home.folder());
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  std::vector<TDatabaseEntry> rows;

  void Add(const std::string& folder, const std::string& id) {
    TDatabaseEntry e;
    e.Checked = true;
    e.Number = "1";
    e.NameDatabase = "disk";
    e.Include = folder + std::string(kFieldSep);
    e.RealName = "aaaaaaaaaaaaa";
    e.ID = id;
    e.TotalItems = e.SizeDatabase = "0";
    e.LastUpdate = "1000";
    rows = {e};
  }
  // One run over the registry as it stands; returns the row's status code.
  std::string Run(const DiskInventory& inventory) {
    EXPECT_FALSE(WriteDataBases(folders.databases, rows));
    IndexingRun run(folders, inventory, words);
    run.Run(rows, {}, {});
    return rows[0].TypeStatus;
  }
  std::string Pair() const {
    return ReadFile(folders.databases + "aaaaaaaaaaaaa.dbt") + "|" +
           ReadFile(folders.databases + "aaaaaaaaaaaaa.prt");
  }
};

// A folder recorded without a serial that is now an empty folder, while the last index held entries
// in it, is what an unmounted FUSE or network disk looks like: not found, the catalogue stays.
TEST(AbsentDisk, AnEmptyFolderRecordedWithoutSerialIsNotFoundWhenTheIndexHadEntries) {
  DiskFixture f;
  FakeInventory inventory({{"/", std::string(kNullSerial)}});
  const std::string stick = f.home.folder() + "stick";
  MakeTree(stick, {"photo.jpg", "dcim/a.jpg"});
  f.Add(stick, "<null>");
  ASSERT_EQ(f.Run(inventory), "08");
  ASSERT_EQ(f.rows[0].TotalItems, "3");
  const std::string pair = f.Pair();

  std::filesystem::remove_all(stick);
  std::filesystem::create_directory(stick);  // the empty mount point left behind
  EXPECT_EQ(f.Run(inventory), "06");
  EXPECT_EQ(f.Pair(), pair);
  EXPECT_EQ(f.rows[0].TotalItems, "3");

  // A folder that was empty at the last indexing too is simply empty.
  ASSERT_EQ(f.Run(inventory), "06");
  std::filesystem::remove(f.folders.databases + "aaaaaaaaaaaaa.dbt");
  std::filesystem::remove(f.folders.databases + "aaaaaaaaaaaaa.prt");
  EXPECT_EQ(f.Run(inventory), "08");
  EXPECT_EQ(f.rows[0].TotalItems, "0");
  EXPECT_EQ(f.Run(inventory), "08") << "an index without entries under it does not block";
}

// Shell commands of the loop tests; true when the command succeeded.
bool Sh(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ShOut(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Two ext4 images with known UUIDs, attached to one loop device in turn and mounted at one folder.
class LoopDisks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting loop images needs root";
    // The loop devices are the machine's: tests of other processes (ctest runs them in parallel)
    // would take the device this one frees for a swap. One loop test at a time, machine-wide.
    serial_ = ::open("/tmp/quelstor-loop-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (serial_ >= 0) ::flock(serial_, LOCK_EX);
    mnt_ = dir_.folder() + "mnt";
    std::filesystem::create_directory(mnt_);
    // UUIDs of this test's own: another test of these images may be running at the same moment, and
    // a disk with the same UUID mounted there would be "present elsewhere".
    std::random_device seed;
    uuid_a_ = RandomUuid(seed);
    uuid_b_ = RandomUuid(seed);
    for (auto [img, uuid] : {std::pair{&img_a_, &uuid_a_}, std::pair{&img_b_, &uuid_b_}}) {
      *img = dir_.folder() + *uuid + ".img";
      if (!Sh("truncate -s 8M " + *img) || !Sh("mkfs.ext4 -q -F -U " + *uuid + " " + *img))
        GTEST_SKIP() << "mkfs.ext4 is not available";
    }
    loop_ = ShOut("losetup -f --show " + img_a_);
    if (loop_.empty() || !Sh("mount " + loop_ + " " + mnt_)) {
      if (!loop_.empty()) Sh("losetup -d " + loop_);
      loop_.clear();
      GTEST_SKIP() << "cannot attach or mount a loop device here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) Sh("umount " + mnt_);
    if (!loop_.empty()) Sh("losetup -d " + loop_);
    if (serial_ >= 0) ::close(serial_);  // releases the lock
  }
  void Unmount() {
    ASSERT_TRUE(Sh("umount " + mnt_));
    mounted_ = false;
  }
  // Puts `img` on the same loop device and mounts it, as swapping two cards in one reader does.
  void SwapTo(const std::string& img) {
    if (mounted_) Unmount();
    ASSERT_TRUE(Sh("losetup -d " + loop_));
    ASSERT_TRUE(Sh("losetup " + loop_ + " " + img)) << "the loop device was taken meanwhile";
    ASSERT_TRUE(Sh("mount " + loop_ + " " + mnt_));
    mounted_ = true;
  }

  static std::string RandomUuid(std::random_device& seed) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string u = "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx";
    for (char& c : u)
      if (c == 'x') c = kHex[seed() % 16];
    return u;
  }

  std::string uuid_a_, uuid_b_;
  int serial_ = -1;
  TempDir dir_;
  std::string mnt_, img_a_, img_b_, loop_;
  bool mounted_ = false;
};

TEST_F(LoopDisks, AbsentIsNotFoundDifferentIsDifferentAndASwapIsSeenAtOnce) {
  MakeTree(mnt_, {"a.txt", "sub/b.txt"});
  auto inventory = SystemDiskInventory();
  auto id = GetDiskID({mnt_}, *inventory);
  ASSERT_TRUE(id);
  ASSERT_EQ(*id, "<" + uuid_a_ + ">");
  DiskFixture f;
  f.Add(mnt_, *id);
  ASSERT_EQ(f.Run(*inventory), "08");
  ASSERT_EQ(f.rows[0].TotalItems, "4");  // a.txt, lost+found, sub, b.txt
  const std::string pair = f.Pair();

  Unmount();  // the disk is unplugged: the empty mount point is not the disk
  EXPECT_EQ(f.Run(*inventory), "06");
  EXPECT_EQ(f.Pair(), pair);
  EXPECT_EQ(f.rows[0].TotalItems, "4");

  SwapTo(img_b_);  // another disk at the same place, the recorded one mounted nowhere: absent
  EXPECT_EQ(f.Run(*inventory), "06");
  EXPECT_EQ(f.Pair(), pair);

  // The recorded disk present, but elsewhere, while the folder's path is on another disk: different.
  const std::string elsewhere = dir_.folder() + "elsewhere";
  std::filesystem::create_directory(elsewhere);
  const std::string loop2 = ShOut("losetup -f --show -r " + img_a_);
  ASSERT_FALSE(loop2.empty());
  ASSERT_TRUE(Sh("mount -o ro " + loop2 + " " + elsewhere));
  const std::string different = f.Run(*inventory);
  Sh("umount " + elsewhere);
  Sh("losetup -d " + loop2);
  EXPECT_EQ(different, "05");
  EXPECT_EQ(f.Pair(), pair);

  SwapTo(img_a_);  // the right disk again, on the same device: accepted on the first try
  EXPECT_EQ(f.Run(*inventory), "08");
  EXPECT_EQ(f.rows[0].TotalItems, "4");
}

// A tmpfs has no serial: recorded "<null>", unmounted it leaves an empty folder, which must not
// replace the catalogue.
TEST_F(LoopDisks, AnUnmountedDiskWithoutSerialKeepsItsCatalogue) {
  const std::string tmpfs = dir_.folder() + "nouuid";
  std::filesystem::create_directory(tmpfs);
  if (mount("none", tmpfs.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
  MakeTree(tmpfs, {"x.txt"});
  auto inventory = SystemDiskInventory();
  DiskFixture f;
  auto id = GetDiskID({tmpfs}, *inventory);
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "<null>");
  f.Add(tmpfs, *id);
  const std::string first = f.Run(*inventory);
  umount(tmpfs.c_str());
  ASSERT_EQ(first, "08");
  EXPECT_EQ(f.Run(*inventory), "06");
  EXPECT_EQ(f.rows[0].TotalItems, "1");
}

}  // namespace
}  // namespace quelstor
