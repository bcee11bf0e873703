// The folder scanner and the index files it writes: kinds, exclusion, lazy folder records, numbering,
// links, awkward names and times.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "core/unix_time.h"
#include "indexing/folder_scanner.h"
#include "indexing/index_writer.h"
#include "indexing/mountinfo.h"
#include "indexing_support.h"

namespace quelstor {
namespace {

using testing::FileSizeLimit;
using testing::IndexFiles;
using testing::MakeTree;
using testing::RemoveBelow;
using testing::TempDir;

// Indexes `includes` (and `excludes`) into files named "db" in `dir`, as the run does for one database.
IndexFiles Scan(const TempDir& dir, const std::vector<std::string>& includes,
                const std::vector<std::string>& excludes = {}) {
  IndexFileWriter out;
  EXPECT_FALSE(out.Open(ItemFilePath(dir.folder(), "db"), FolderFilePath(dir.folder(), "db")));
  IndexMachine machine(out, excludes, nullptr, nullptr);
  for (const auto& inc : includes) machine.IndexIncludedFolder(inc);
  EXPECT_FALSE(out.Close());
  return testing::ReadIndex(dir.folder(), "db");
}

TEST(IndexScanner, KindsLinksAndLazyFolderRecords) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  MakeTree(r, {"file.txt", ".hidden", "noext", "sub/inner.txt", "empty/", "onlyexcl/skip/deep.txt",
               "onlyempty/inner/", "sub/up -> ..", "dirlink -> sub"});
  std::filesystem::create_symlink("file.txt", r + "/filelink");
  std::filesystem::create_symlink("nowhere", r + "/broken");
  IndexFiles f = Scan(dir, {r}, {r + "/onlyexcl/skip"});

  const std::set<std::string> want = {
      r + "/file.txt a",       r + "/.hidden a",   r + "/noext a",         r + "/filelink A",
      r + "/broken A",         r + "/dirlink F",   r + "/sub f",           r + "/empty f",
      r + "/onlyexcl f",       r + "/onlyempty f", r + "/sub/inner.txt a", r + "/sub/up F",
      r + "/onlyempty/inner f"};
  EXPECT_EQ(f.EntrySet(), want);
  EXPECT_EQ(f.items.size(), want.size()) << "the link loop is listed once and not walked";
  // A folder holding only an excluded folder, or only an empty one, gets a record; an empty one not.
  const std::set<std::string> folders(f.folders.begin(), f.folders.end());
  EXPECT_EQ(folders, (std::set<std::string>{r + "/", r + "/sub/", r + "/onlyexcl/", r + "/onlyempty/"}));
  EXPECT_EQ(f.folders[0], r + "/");
  for (const auto& i : f.items) {
    if (i.type == 'f' || i.type == 'F') {
      EXPECT_EQ(i.size, 0) << i.name;
    }
    if (i.name == "file.txt") {
      EXPECT_EQ(i.size, static_cast<int64_t>(std::string("file.txt").size()));
    }
    if (i.name == "filelink") {
      EXPECT_EQ(i.size, 8) << "a link's own size (its target text)";
    }
  }
}

TEST(IndexScanner, ExclusionComparesWholePathsWithLetterCase) {
  struct Case {
    const char* exclude;  // below the tree root
    bool temp_indexed;
  } cases[] = {{"/Data/Temp", false}, {"/Data/Temp/", false}, {"/data/temp", true},
               {"/Data/Tem", true},   {"/Data/Temp/x", true}, {"/Data", true}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string r = dir.folder() + "t";
    MakeTree(r, {"Data/Temp/x/y.txt", "Data/Temp/t.txt", "Data/keep.txt"});
    IndexFiles f = Scan(dir, {r + "/Data"}, {r + c.exclude});
    EXPECT_EQ(f.EntrySet().count(r + "/Data/Temp f"), c.temp_indexed ? 1u : 0u) << c.exclude;
    EXPECT_EQ(f.EntrySet().count(r + "/Data/keep.txt a"), 1u) << c.exclude;
    bool below = false;
    for (const auto& e : f.Entries()) below |= e.rfind(r + "/Data/Temp/", 0) == 0;
    EXPECT_EQ(below, c.temp_indexed) << c.exclude;
  }
}

TEST(IndexScanner, SecondIncludedFolderNumbersOnAndEmptyIncludedFolderHasItsRecord) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  MakeTree(r, {"one/a/1.txt", "one/b/2.txt", "one/c/3.txt", "two/4.txt", "three/"});
  IndexFiles f = Scan(dir, {r + "/one", r + "/two/", r + "/three"});
  ASSERT_EQ(f.folders.size(), 6u);
  EXPECT_EQ(f.folders[0], r + "/one/");
  EXPECT_EQ(f.folders[4], r + "/two/") << "the number after the last folder record of the first";
  EXPECT_EQ(f.folders[5], r + "/three/");
  EXPECT_EQ(f.items.back().name, "4.txt");
  EXPECT_EQ(f.items.back().folder, 4);
}

TEST(IndexScanner, LineBreaksInNamesKeepEveryRecordOnOneLine) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  MakeTree(r, {"a\nb.txt", "c\rd/e.txt", "ok.txt"});
  IndexFiles f = Scan(dir, {r});  // ReadIndex fails on any stray CR or LF
  EXPECT_EQ(f.EntrySet(),
            (std::set<std::string>{r + "/a?b.txt a", r + "/c?d f", r + "/ok.txt a", r + "/c?d/e.txt a"}));
}

TEST(IndexScanner, ModifiedIsLocalWallClockUnderANonUtcZone) {
  const char* old_tz = std::getenv("TZ");
  std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "Europe/Madrid", 1);
  tzset();
  struct Case {
    const char* name;
    int64_t utc;   // the instant
    int64_t wall;  // what Madrid's clock showed, read as UTC
  } cases[] = {
      {"winter", 1610704800, 1610704800 + 3600},          // 2021-01-15 10:00 UTC = 11:00 CET
      {"summer", 1625133600, 1625133600 + 7200},          // 2021-07-01 10:00 UTC = 12:00 CEST
      {"before_shift", 1616893199, 1616893199 + 3600},    // 2021-03-28 00:59:59 UTC = 01:59:59 CET
      {"after_shift", 1616893200, 1616893200 + 7200},     // 01:00:00 UTC = 03:00:00 CEST
      {"shift_day", 1616932800, 1616932800 + 7200},       // 2021-03-28 12:00 UTC = 14:00 CEST
      {"back_day_early", 1635638400, 1635638400 + 7200},  // 2021-10-31 00:00 UTC = 02:00 CEST
      {"back_day_late", 1635649200, 1635649200 + 3600},   // 03:00 UTC = 04:00 CET, the same UTC day
      {"epoch", 0, 3600},
  };
  TempDir dir;
  const std::string r = dir.folder() + "t";
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c.name);
  MakeTree(r, names);
  for (const auto& c : cases) {
    struct timespec ts[2] = {{c.utc, 0}, {c.utc, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (r + "/" + c.name).c_str(), ts, 0), 0);
  }
  IndexFiles f = Scan(dir, {r});
  for (const auto& c : cases)
    for (const auto& i : f.items)
      if (i.name == c.name) {
        EXPECT_EQ(i.modified, c.wall) << c.name;
      }
  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(IndexScanner, AMountedFolderIsListedButNotEntered) {
  // Needs a mount point below a small folder: /dev/pts (or /dev/shm) below /dev on most systems.
  auto mounts = ParseMountInfo(testing::ReadFile("/proc/self/mountinfo"));
  std::string inner;
  for (const auto& m : mounts)
    if (m.mount_point == "/dev/pts" || m.mount_point == "/dev/shm") inner = m.mount_point;
  if (inner.empty()) GTEST_SKIP() << "no mount point below /dev";
  TempDir dir;
  IndexFiles f = Scan(dir, {"/dev"});
  EXPECT_EQ(f.EntrySet().count(inner + " F"), 1u);
  for (const auto& folder : f.folders) EXPECT_NE(folder, inner + "/");
}

// Indexes one folder with a pump hook, and hands back the machine's report of unlistable folders.
struct WalkReport {
  IndexFiles files;
  int64_t unlistable = 0;
  std::vector<std::string> unlistable_folders;
};
WalkReport ScanWithPump(const TempDir& dir, const std::string& include, std::function<void()> pump) {
  IndexFileWriter out;
  EXPECT_FALSE(out.Open(ItemFilePath(dir.folder(), "db"), FolderFilePath(dir.folder(), "db")));
  IndexMachine machine(out, {}, std::move(pump), nullptr);
  machine.IndexIncludedFolder(include);
  EXPECT_FALSE(out.Close());
  return {testing::ReadIndex(dir.folder(), "db"), machine.unlistable_count(), machine.unlistable_folders()};
}

TEST(IndexScanner, PathsLongerThanTheKernelTakesAreWalkedWhole) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  MakeTree(r, {});
  const std::string level(200, 'd');
  int fd = open(r.c_str(), O_RDONLY | O_DIRECTORY);
  std::string expected = r + "/";
  for (int i = 0; i < 30; ++i) {  // 30 x 201 bytes: well past 4096
    ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
    int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    expected += level + "/";
  }
  int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  close(file);
  close(fd);

  WalkReport w = ScanWithPump(dir, r, nullptr);
  EXPECT_EQ(w.unlistable, 0);
  EXPECT_EQ(w.files.EntrySet().count(expected + "bottom.txt a"), 1u);
  EXPECT_GT(expected.size(), 4096u);
  EXPECT_EQ(w.files.items.size(), 31u);

  int root = open(r.c_str(), O_RDONLY | O_DIRECTORY);
  RemoveBelow(root, level.c_str());
  close(root);
}

// The pump runs before each folder is opened: the tests swap the folder there, after its parent
// was listed and before the descent.
TEST(IndexScanner, AFolderSwappedBeforeTheDescentIsNotFollowedAndIsReported) {
  enum Swap { kLinkOutside, kOtherFolder };
  for (Swap swap : {kLinkOutside, kOtherFolder}) {
    TempDir dir;
    const std::string r = dir.folder() + "t";
    MakeTree(r, {"sub/inside.txt"});
    MakeTree(dir.folder() + "outside", {"secret.txt"});
    int pumps = 0;
    WalkReport w = ScanWithPump(dir, r, [&] {
      if (++pumps != 2) return;  // 1: the included folder, 2: "sub"
      std::filesystem::rename(r + "/sub", dir.folder() + "old-sub");
      if (swap == kLinkOutside)
        std::filesystem::create_directory_symlink(dir.folder() + "outside", r + "/sub");
      else
        std::filesystem::rename(dir.folder() + "outside", r + "/sub");
    });
    EXPECT_EQ(w.files.EntrySet(), (std::set<std::string>{r + "/sub f"})) << swap;
    EXPECT_EQ(w.unlistable, 1) << swap;
    EXPECT_EQ(w.unlistable_folders, (std::vector<std::string>{r + "/sub/"})) << swap;
  }
}

// Below the levels that keep their descriptor, a folder hands its parent's back through "..". A
// folder moved away while its subtree is walked has another ".." then: the parent opens itself again
// by name, and the walk records exactly what a parent that kept its descriptor would have.
TEST(IndexScanner, AFolderMovedAwayBelowTheHeldLevelsLeavesItsSiblingsWalked) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  std::string deep = r;
  for (size_t i = 0; i < IndexMachine::kHeldLevels + 4; ++i) deep += "/d";
  MakeTree(deep, {"s1/in/f1", "s2/in/f2", "s3/in/f3"});
  // Pumps: 1 for r, one per d, then the first s is opened; at the next pump its "in" is about to be.
  const int trigger = 1 + static_cast<int>(IndexMachine::kHeldLevels + 4) + 2;
  int pumps = 0;
  std::string moved;
  auto pump = [&] {
    if (++pumps != trigger) return;
    for (const char* s : {"s1", "s2", "s3"}) {
      std::error_code ec;
      for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
        if (std::filesystem::read_symlink(fd.path(), ec) == deep + "/" + s) moved = s;
    }
    if (!moved.empty()) std::filesystem::rename(deep + "/" + moved, dir.folder() + "away");
  };
  IndexFileWriter out;
  ASSERT_FALSE(out.Open(ItemFilePath(dir.folder(), "db"), FolderFilePath(dir.folder(), "db")));
  IndexMachine machine(out, {}, pump, nullptr, WalkOptions{0});  // the walk that hands descriptors back
  machine.IndexIncludedFolder(r);
  ASSERT_FALSE(out.Close());
  const WalkReport w{testing::ReadIndex(dir.folder(), "db"), machine.unlistable_count(), {}};
  ASSERT_FALSE(moved.empty()) << "no s folder was open at pump " << trigger;
  EXPECT_EQ(w.unlistable, 0);
  std::set<std::string> want;
  for (const char* s : {"s1", "s2", "s3"}) {
    // The moved folder is still walked through the descriptor already open, as before.
    want.insert(deep + "/" + s + " f");
    want.insert(deep + "/" + s + "/in f");
    want.insert(deep + "/" + s + "/in/f" + std::string(s).substr(1) + " a");
  }
  std::set<std::string> got;
  for (const auto& e : w.files.EntrySet())
    if (e.rfind(deep + "/", 0) == 0) got.insert(e);
  EXPECT_EQ(got, want);
}

// The permission tests mean nothing as root; CI runs them once more as an unprivileged user (see
// tests/CMakeLists.txt), where a skip would hide them, so that run makes a skip a failure.
#define SKIP_AS_ROOT()                                                             \
  if (geteuid() == 0) {                                                            \
    if (std::getenv("QUELSTOR_REQUIRE_UNPRIVILEGED")) FAIL() << "running as root"; \
    GTEST_SKIP() << "root lists every folder";                                     \
  }

TEST(IndexScannerPermissions, AFolderThatCannotBeListedKeepsItsRecordAndIsCounted) {
  SKIP_AS_ROOT();
  TempDir dir;
  const std::string r = dir.folder() + "t";
  MakeTree(r, {"locked/secret.txt", "open/x.txt"});
  chmod((r + "/locked").c_str(), 0);
  WalkReport w = ScanWithPump(dir, r, nullptr);
  EXPECT_EQ(w.files.EntrySet(), (std::set<std::string>{r + "/locked f", r + "/open f", r + "/open/x.txt a"}));
  EXPECT_EQ(w.files.folders, (std::vector<std::string>{r + "/", r + "/open/"}));
  EXPECT_EQ(w.unlistable, 1);
  EXPECT_EQ(w.unlistable_folders, (std::vector<std::string>{r + "/locked/"}));
}

TEST(IndexScannerPermissions, AFolderListableButNotSearchableGivesKindsFromTheListing) {
  SKIP_AS_ROOT();
  TempDir dir;
  const std::string r = dir.folder() + "t";
  MakeTree(r, {"ro/inner/deep.txt", "ro/file.txt", "ro/link -> inner"});
  chmod((r + "/ro").c_str(), 0444);  // read, no search: names only
  WalkReport w = ScanWithPump(dir, r, nullptr);
  EXPECT_EQ(w.files.EntrySet(),
            (std::set<std::string>{r + "/ro f", r + "/ro/inner f", r + "/ro/file.txt a", r + "/ro/link A"}));
  EXPECT_EQ(w.unlistable, 1) << "the subfolder cannot be entered";
  EXPECT_EQ(w.unlistable_folders, (std::vector<std::string>{r + "/ro/inner/"}));
}

TEST(IndexWriter, AWriteErrorNamesTheFileAndTheCauseAndLeavesTheOldPair) {
  TempDir dir;
  const std::string dbt = dir.folder() + "db.dbt", prt = dir.folder() + "db.prt";
  testing::WriteFile(dbt, "old\r\n");
  IndexFileWriter out;
  ASSERT_FALSE(out.Open(dbt, prt));
  auto err = [&] {
    FileSizeLimit full_disk(100000);
    for (int i = 0; i < 100000; ++i) out.ItemRecord(0, "some-name.txt", 'a', i, i);
    return out.Close();
  }();
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find(dbt), std::string::npos) << err->message;
  EXPECT_NE(err->message.find("File too large"), std::string::npos) << err->message;
  EXPECT_EQ(testing::ReadFile(dbt), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(prt));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";

  IndexFileWriter refused;
  auto open_err = refused.Open(dir.folder() + "missing/db.dbt", dir.folder() + "db.prt");
  ASSERT_TRUE(open_err);
  EXPECT_NE(open_err->message.find(dir.folder() + "missing/db.dbt"), std::string::npos) << open_err->message;
}

}  // namespace
}  // namespace quelstor
