// Disks that come and go. Unplugging a disk leaves its mount point behind as an empty folder on the
// disk above; putting another card in the same reader mounts it at the very same folder. So:
// - the recorded disk at the folder's path: indexed;
// - the recorded disk mounted elsewhere, or mounted nowhere while the folder holds another disk's
//   entries or another identified disk is mounted on it: "Error: Different Disk";
// - the folder gone, or left empty by an unmount: "Error: Path not Found";
// and in every error the catalogue stays as it was. The identity is read afresh at each run.
// A fake inventory covers the rules; loop-mounted ext4 images (root only) check them against the system.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "core/registry.h"
#include "indexing/indexing_run.h"
#include "indexing_support.h"
#include "loop_disk_support.h"
#include "shell/table_words.h"

namespace quelstor {
namespace {

using testing::FakeInventory;
using testing::MakeTree;
using testing::RandomUuid;
using testing::ReadFile;
using testing::Sh;
using testing::ShOut;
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

enum class Content { kAbsent, kEmpty, kFiles };

// Each case indexes the folder "card" while the recorded disk is mounted on it, holding files; then
// the world changes as the case says and a second run must give `status`.
TEST(DiskRules, WhatSitsAtTheFolderDecidesBetweenDifferentDiskAndPathNotFound) {
  const char* const kNull = "<null>";
  struct Case {
    const char* what;
    const char* recorded;   // the serial of the disk indexed at first, or kNull
    const char* root;       // the serial of "/" now
    const char* card;       // the serial of the disk mounted on the folder now; nullptr: none is
    const char* elsewhere;  // a serial mounted at another folder now; nullptr: none
    Content content;
    const char* status;
  } cases[] = {
      {"the same disk again", "AAAA", "ROOT", "AAAA", nullptr, Content::kFiles, "08"},
      {"another card in the reader", "AAAA", "ROOT", "BBBB", nullptr, Content::kFiles, "05"},
      {"a blank card in the reader", "AAAA", "ROOT", "BBBB", nullptr, Content::kEmpty, "05"},
      {"the recorded card elsewhere", "AAAA", "ROOT", "BBBB", "AAAA", Content::kFiles, "05"},
      {"unplugged: the empty mount point", "AAAA", "ROOT", nullptr, nullptr, Content::kEmpty, "06"},
      {"unplugged: the mount point removed", "AAAA", "ROOT", nullptr, nullptr, Content::kAbsent, "06"},
      {"unplugged, files of the root disk there", "AAAA", "ROOT", nullptr, nullptr, Content::kFiles, "05"},
      {"unplugged, root without serial, files there", "AAAA", kNull, nullptr, nullptr, Content::kFiles, "05"},
      {"unplugged, root without serial, empty", "AAAA", kNull, nullptr, nullptr, Content::kEmpty, "06"},
      {"an empty disk without serial on it", "AAAA", "ROOT", kNull, nullptr, Content::kEmpty, "06"},
      {"no serial: the same disk again", kNull, "ROOT", kNull, nullptr, Content::kFiles, "08"},
      {"no serial: emptied where the index had entries", kNull, "ROOT", kNull, nullptr, Content::kEmpty,
       "06"},
      {"no serial: unplugged, the empty mount point", kNull, "ROOT", nullptr, nullptr, Content::kEmpty, "06"},
      {"no serial: unplugged, root without serial", kNull, kNull, nullptr, nullptr, Content::kEmpty, "06"},
      {"no serial: unplugged, the folder gone", kNull, "ROOT", nullptr, nullptr, Content::kAbsent, "06"},
      {"no serial: an identified card in the reader", kNull, "ROOT", "BBBB", nullptr, Content::kFiles, "05"},
      {"no serial: a blank identified card", kNull, "ROOT", "BBBB", nullptr, Content::kEmpty, "05"},
  };
  for (const Case& c : cases) {
    DiskFixture f;
    const std::string card = f.home.folder() + "card";
    const std::string recorded =
        c.recorded == std::string(kNull) ? kNull : "<" + std::string(c.recorded) + ">";
    MakeTree(card, {"photo.jpg", "dcim/a.jpg"});
    f.Add(card, recorded);
    ASSERT_EQ(f.Run(FakeInventory(std::vector<LogicalDisk>{{"/", "ROOT"}, {card, c.recorded}})), "08")
        << c.what;
    const std::string pair = f.Pair();
    const std::string indexed_at = f.rows[0].LastUpdate;

    std::filesystem::remove_all(card);
    if (c.content != Content::kAbsent) std::filesystem::create_directory(card);
    if (c.content == Content::kFiles) MakeTree(card, {"IMG_0001.JPG"});
    FakeInventory now(std::vector<LogicalDisk>{{"/", c.root}});
    if (c.card) now.disks.push_back({card, c.card});
    if (c.elsewhere) now.disks.push_back({f.home.folder() + "elsewhere", c.elsewhere});
    EXPECT_EQ(f.Run(now), c.status) << c.what;
    if (std::string(c.status) == "08") {
      EXPECT_EQ(f.rows[0].TotalItems, c.content == Content::kFiles ? "1" : "0") << c.what;
      continue;
    }
    EXPECT_EQ(f.Pair(), pair) << c.what << ": the catalogue stays";
    EXPECT_EQ(f.rows[0].TotalItems, "3") << c.what;
    EXPECT_EQ(f.rows[0].LastUpdate, indexed_at) << c.what;
  }
}

// Two ext4 images with known UUIDs, attached to one loop device in turn and mounted at one folder.
class LoopDisks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting loop images needs root";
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

  testing::LoopTestTurn turn_;  // held from before SetUp until after TearDown
  std::string uuid_a_, uuid_b_;
  TempDir dir_;
  std::string mnt_, img_a_, img_b_, loop_;
  bool mounted_ = false;
};

TEST_F(LoopDisks, UnpluggedIsNotFoundAnotherCardIsDifferentAndASwapIsSeenAtOnce) {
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

  SwapTo(img_b_);  // another card in the same reader, the recorded one mounted nowhere: different
  EXPECT_EQ(f.Run(*inventory), "05");
  EXPECT_EQ(f.Pair(), pair);
  EXPECT_EQ(f.rows[0].TotalItems, "4");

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

// A folder inside the card: on another card it is either missing (not found) or another card's folder
// of the same name (different), as DCIM is on every camera card.
TEST_F(LoopDisks, AFolderOfTheCardIsNotFoundOnAnotherCardWithoutItAndDifferentWithIt) {
  const std::string dcim = mnt_ + "/DCIM";
  MakeTree(dcim, {"IMG_0001.JPG", "IMG_0002.JPG"});
  auto inventory = SystemDiskInventory();
  auto id = GetDiskID({dcim}, *inventory);
  ASSERT_TRUE(id);
  ASSERT_EQ(*id, "<" + uuid_a_ + ">");
  DiskFixture f;
  f.Add(dcim, *id);
  ASSERT_EQ(f.Run(*inventory), "08");
  ASSERT_EQ(f.rows[0].TotalItems, "2");
  const std::string pair = f.Pair();

  SwapTo(img_b_);
  EXPECT_EQ(f.Run(*inventory), "06") << "the other card has no DCIM";
  EXPECT_EQ(f.Pair(), pair);
  MakeTree(dcim, {"IMG_9999.JPG"});
  EXPECT_EQ(f.Run(*inventory), "05") << "the other card's DCIM";
  EXPECT_EQ(f.Pair(), pair);
  EXPECT_EQ(f.rows[0].TotalItems, "2");

  SwapTo(img_a_);
  EXPECT_EQ(f.Run(*inventory), "08");
  EXPECT_EQ(f.rows[0].TotalItems, "2");
}

// The mount point an unplugged disk leaves is an empty folder on the disk above it, which has an
// identity of its own: that is not a different disk, whether the unplugged one had a serial or not.
TEST_F(LoopDisks, AnEmptyMountPointOnAnIdentifiedDiskIsNotFound) {
  SwapTo(img_b_);  // the disk above: identified
  const std::string card = mnt_ + "/card";
  std::filesystem::create_directory(card);
  auto inventory = SystemDiskInventory();

  // A card with a serial, unplugged.
  const std::string loop2 = ShOut("losetup -f --show " + img_a_);
  ASSERT_FALSE(loop2.empty());
  struct Detach {
    std::string loop, at;
    bool mounted = false;
    ~Detach() {
      if (mounted) Sh("umount " + at);
      Sh("losetup -d " + loop);
    }
  } detach{loop2, card};
  ASSERT_TRUE(Sh("mount " + loop2 + " " + card));
  detach.mounted = true;
  MakeTree(card, {"a.txt"});
  auto id = GetDiskID({card}, *inventory);
  ASSERT_TRUE(id);
  ASSERT_EQ(*id, "<" + uuid_a_ + ">");
  DiskFixture f;
  f.Add(card, *id);
  ASSERT_EQ(f.Run(*inventory), "08");
  const std::string pair = f.Pair();
  ASSERT_TRUE(Sh("umount " + card));
  detach.mounted = false;
  EXPECT_EQ(f.Run(*inventory), "06");
  EXPECT_EQ(f.Pair(), pair);

  // A disk without a serial (a tmpfs here, a FUSE stick or a share elsewhere), unmounted.
  ASSERT_EQ(mount("none", card.c_str(), "tmpfs", 0, "size=1m"), 0);
  MakeTree(card, {"x.txt", "y.txt"});
  auto none = GetDiskID({card}, *inventory);
  ASSERT_TRUE(none);
  ASSERT_EQ(*none, "<null>");
  DiskFixture g;
  g.Add(card, *none);
  const std::string first = g.Run(*inventory);
  umount(card.c_str());
  ASSERT_EQ(first, "08");
  const std::string null_pair = g.Pair();
  EXPECT_EQ(g.Run(*inventory), "06");
  EXPECT_EQ(g.Pair(), null_pair);
  EXPECT_EQ(g.rows[0].TotalItems, "2");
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
