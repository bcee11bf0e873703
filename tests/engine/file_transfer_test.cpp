// Copying and moving found files: every conflict and failure of one table, with the files on disk
// checked after each case (what is left at the source, what arrived, and that no temporary stays
// behind). The full and read-only destinations are small tmpfs mounts, so those rows need root.
#include "fileops/file_transfer.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "test_support.h"

namespace quelstor {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A source folder and a destination folder; the destination may be a tmpfs mounted for the case.
struct Scene {
  // Declared first because src and dest are built from it. It is also destroyed last, after the
  // destructor body has detached the tmpfs from dest.
  TempDir dir;
  std::string src = dir.folder() + "src";
  std::string dest = dir.folder() + "dest";
  bool mounted = false;
  Scene() {
    fs::create_directories(src);
    fs::create_directories(dest);
  }
  ~Scene() {
    // MNT_DETACH takes the mount out of the tree at once even if something still has it open, so a
    // failed case does not leave it behind.
    if (mounted) ::umount2(dest.c_str(), MNT_DETACH);
  }
  bool Mount(const std::string& options) {
    if (::mount("tmpfs", dest.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    // Set only after a successful mount, so the destructor never unmounts a plain folder.
    mounted = true;
    return true;
  }
  bool RemountReadOnly() {
    // Turns the mount that is already there read-only and keeps its contents, so files can be
    // placed in the destination before this call. It needs Mount to have succeeded.
    return ::mount("tmpfs", dest.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }
  std::string S(const std::string& name) const { return src + "/" + name; }
  std::string D(const std::string& name) const { return dest + "/" + name; }
  // Records the present size as the indexed one, for regular files only. lstat does not follow
  // links, and for a folder, a link or a missing file indexed_size keeps its default, so an item
  // can be made for a source that does not exist.
  FileOpItem Item(const std::string& name) const {
    FileOpItem item;
    item.source = S(name);
    struct stat st {};
    if (::lstat(item.source.c_str(), &st) == 0 && S_ISREG(st.st_mode)) item.indexed_size = st.st_size;
    return item;
  }
  // No hidden part-copy left in the destination.
  bool NoLeftovers() const {
    // Looks at the top level of the destination only, not inside copied folders.
    for (const auto& e : fs::directory_iterator(dest))
      if (e.path().filename().string().rfind(".qel-", 0) == 0) return false;
    return true;
  }
};

// Asks about the name itself: a link whose target is missing still counts as existing, which it
// would not with fs::exists.
bool Exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// The rows in Cases fill these fields by position, so a new field belongs at the end or has to be
// added to each row.
struct TransferCase {
  const char* name;
  // Both tmpfs kinds need root. The read-only one is mounted writable and is switched after setup
  // has made its files.
  enum Needs { kNothing, kTmpfs, kReadOnlyTmpfs } needs = kNothing;
  FileOpMode mode = FileOpMode::kCopy;
  // Given to every conflict of the case, one at a time, and without effect where no target exists.
  ConflictChoice answer = ConflictChoice::kSkip;
  // Makes the files; gives the items to transfer.
  std::function<std::vector<FileOpItem>(Scene&)> setup;
  // One outcome for each item, in the order in which setup returns them.
  std::vector<FileOpOutcome> expected;
  // The files on disk afterwards.
  std::function<void(const Scene&)> check;
};

const std::string kBig(200 * 1024, 'x');  // larger than the 64 KiB destination

// Each row makes its files through the Scene it is given when it runs, so building the table
// touches no disk. Contents such as "new" and "old" tell the checks which file ended up under a
// name.
std::vector<TransferCase> Cases() {
  using O = FileOpOutcome;
  return {
      {"copy into an empty folder keeps the source",
       TransferCase::kNothing,
       FileOpMode::kCopy,
       ConflictChoice::kSkip,
       [](Scene& s) {
         WriteFile(s.S("a.txt"), "new");
         return std::vector{s.Item("a.txt")};
       },
       {O::kDone},
       [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.S("a.txt")), "new");
         EXPECT_EQ(ReadFile(s.D("a.txt")), "new");
       }},
      {"move on one filesystem renames",
       TransferCase::kNothing,
       FileOpMode::kMove,
       ConflictChoice::kSkip,
       [](Scene& s) {
         WriteFile(s.S("a.txt"), "new");
         return std::vector{s.Item("a.txt")};
       },
       {O::kDone},
       [](const Scene& s) {
         EXPECT_FALSE(Exists(s.S("a.txt")));
         EXPECT_EQ(ReadFile(s.D("a.txt")), "new");
       }},
      {"existing target, skip: both files stay as they were",
       TransferCase::kNothing,
       FileOpMode::kMove,
       ConflictChoice::kSkip,
       [](Scene& s) {
         WriteFile(s.S("a.txt"), "new");
         WriteFile(s.D("a.txt"), "old");
         return std::vector{s.Item("a.txt")};
       },
       {O::kSkipped},
       [](const Scene& s) {
         // In move mode a skip must also keep the source, or its contents would be lost without
         // having arrived anywhere.
         EXPECT_EQ(ReadFile(s.S("a.txt")), "new");
         EXPECT_EQ(ReadFile(s.D("a.txt")), "old");
       }},
      {"existing target, replace: the source takes its place",
       TransferCase::kNothing,
       FileOpMode::kMove,
       ConflictChoice::kReplace,
       [](Scene& s) {
         WriteFile(s.S("a.txt"), "new");
         WriteFile(s.D("a.txt"), "old");
         return std::vector{s.Item("a.txt")};
       },
       {O::kDone},
       [](const Scene& s) {
         EXPECT_FALSE(Exists(s.S("a.txt")));
         EXPECT_EQ(ReadFile(s.D("a.txt")), "new");
       }},
      {"existing target, keep both: the copy gets a free name",
       TransferCase::kNothing,
       FileOpMode::kCopy,
       ConflictChoice::kKeepBoth,
       [](Scene& s) {
         WriteFile(s.S("a.txt"), "new");
         WriteFile(s.D("a.txt"), "old");
         // Occupies the first numbered name, so the search has to go on to "a (3).txt".
         WriteFile(s.D("a (2).txt"), "older");
         return std::vector{s.Item("a.txt")};
       },
       {O::kDone},
       [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.D("a.txt")), "old");
         EXPECT_EQ(ReadFile(s.D("a (2).txt")), "older");
         EXPECT_EQ(ReadFile(s.D("a (3).txt")), "new");
         EXPECT_EQ(ReadFile(s.S("a.txt")), "new");
       }},
      {"existing folder replaced by a folder",
       TransferCase::kNothing,
       FileOpMode::kCopy,
       ConflictChoice::kReplace,
       [](Scene& s) {
         WriteFile(s.S("d/x"), "new x");
         // Has no counterpart in the source. It must be gone afterwards, which shows that the
         // folder is replaced as a whole and not merged.
         WriteFile(s.D("d/y"), "old y");
         return std::vector{s.Item("d")};
       },
       {O::kDone},
       [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.D("d/x")), "new x");
         EXPECT_FALSE(Exists(s.D("d/y")));
         EXPECT_EQ(ReadFile(s.S("d/x")), "new x");
       }},
      {"vanished source: named, nothing made",
       TransferCase::kNothing,
       FileOpMode::kMove,
       ConflictChoice::kSkip,
       [](Scene& s) {
         WriteFile(s.S("here.txt"), "1");
         // gone.txt was never written, but its folder exists, which is what separates kVanished
         // from kNotConnected. The second item shows that the batch goes on after a missing
         // source.
         return std::vector{s.Item("gone.txt"), s.Item("here.txt")};
       },
       {O::kVanished, O::kDone},
       [](const Scene& s) {
         EXPECT_FALSE(Exists(s.D("gone.txt")));
         EXPECT_EQ(ReadFile(s.D("here.txt")), "1");
       }},
      {"absent disk: the folder itself is missing",
       TransferCase::kNothing,
       FileOpMode::kCopy,
       ConflictChoice::kSkip,
       [](Scene& s) {
         // Filled by hand because the path lies outside src. Neither the file nor the folder meant
         // to hold it exists, so the disk is taken as absent.
         FileOpItem item;
         item.source = s.dir.folder() + "media/usb/photo.jpg";
         return std::vector{item};
       },
       {O::kNotConnected},
       [](const Scene& s) { EXPECT_TRUE(fs::is_empty(s.dest)); }},
      {"a folder is copied with what is below it, links as links",
       TransferCase::kNothing,
       FileOpMode::kCopy,
       ConflictChoice::kSkip,
       [](Scene& s) {
         WriteFile(s.S("d/sub/x"), "x");
         // A relative target, which the copy must keep word for word; following the link would put
         // a regular file in its place.
         fs::create_symlink("sub/x", s.S("d/link"));
         return std::vector{s.Item("d")};
       },
       {O::kDone},
       [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.D("d/sub/x")), "x");
         EXPECT_TRUE(fs::is_symlink(s.D("d/link")));
         EXPECT_EQ(fs::read_symlink(s.D("d/link")), "sub/x");
       }},
      {"a folder is not copied into itself",
       TransferCase::kNothing,
       FileOpMode::kCopy,
       ConflictChoice::kSkip,
       [](Scene& s) {
         fs::remove(s.dest);
         WriteFile(s.S("d/x"), "x");
         fs::create_directories(s.S("d/inner"));
         // The destination becomes a link to a folder inside the source. Its path text shows
         // nothing of that, so the transfer has to resolve the link to notice that it would copy
         // the folder into itself.
         fs::create_symlink(s.S("d/inner"), s.dest);
         return std::vector{s.Item("d")};
       },
       {O::kIntoItself},
       [](const Scene& s) { EXPECT_TRUE(fs::is_empty(s.S("d/inner"))); }},
      {"moved onto its own folder: left alone",
       TransferCase::kNothing,
       FileOpMode::kMove,
       ConflictChoice::kReplace,
       [](Scene& s) {
         // Source and target are one file here. Carrying out the replace answer by removing the
         // target first would destroy the only copy.
         WriteFile(s.D("a.txt"), "same");
         FileOpItem item;
         item.source = s.D("a.txt");
         return std::vector{item};
       },
       {O::kSkipped},
       [](const Scene& s) { EXPECT_EQ(ReadFile(s.D("a.txt")), "same"); }},
      {"move to another filesystem copies, then removes the source",
       TransferCase::kTmpfs,
       FileOpMode::kMove,
       ConflictChoice::kSkip,
       [](Scene& s) {
         // A rename cannot cross filesystems, so both the single file and the folder have to be
         // copied before their sources are removed.
         WriteFile(s.S("a.txt"), "across");
         WriteFile(s.S("d/b"), "b");
         return std::vector{s.Item("a.txt"), s.Item("d")};
       },
       {O::kDone, O::kDone},
       [](const Scene& s) {
         EXPECT_FALSE(Exists(s.S("a.txt")));
         EXPECT_FALSE(Exists(s.S("d")));
         EXPECT_EQ(ReadFile(s.D("a.txt")), "across");
         EXPECT_EQ(ReadFile(s.D("d/b")), "b");
       }},
      {"full destination: the move fails whole, the source stays, the next file still goes",
       TransferCase::kTmpfs,
       FileOpMode::kMove,
       ConflictChoice::kSkip,
       [](Scene& s) {
         WriteFile(s.S("big.bin"), kBig);
         // Goes after the file that does not fit: it can only arrive if the failed copy has given
         // its space back.
         WriteFile(s.S("small.txt"), "s");
         return std::vector{s.Item("big.bin"), s.Item("small.txt")};
       },
       {O::kNoSpace, O::kDone},
       [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.S("big.bin")), kBig);
         EXPECT_FALSE(Exists(s.D("big.bin")));
         EXPECT_EQ(ReadFile(s.D("small.txt")), "s");
         EXPECT_FALSE(Exists(s.S("small.txt")));
       }},
      {"full destination, replace: the old target survives",
       TransferCase::kTmpfs,
       FileOpMode::kCopy,
       ConflictChoice::kReplace,
       [](Scene& s) {
         WriteFile(s.S("big.bin"), kBig);
         // Checks that the old target is not given up before the new contents are complete: 200
         // KiB cannot fit into 64 KiB, so "old" has to remain.
         WriteFile(s.D("big.bin"), "old");
         return std::vector{s.Item("big.bin")};
       },
       {O::kNoSpace},
       [](const Scene& s) { EXPECT_EQ(ReadFile(s.D("big.bin")), "old"); }},
      {"read-only target: refused, the source stays",
       TransferCase::kReadOnlyTmpfs,
       FileOpMode::kMove,
       ConflictChoice::kReplace,
       [](Scene& s) {
         // No target exists, so the conflict answer plays no part and the refusal comes from the
         // mount, which turns down writes even from root.
         WriteFile(s.S("a.txt"), "new");
         return std::vector{s.Item("a.txt")};
       },
       {O::kDenied},
       [](const Scene& s) {
         EXPECT_EQ(ReadFile(s.S("a.txt")), "new");
         EXPECT_FALSE(Exists(s.D("a.txt")));
       }},
  };
}

TEST(FileTransfer, ConflictsAndFailuresLeaveTheFilesAsExpected) {
  for (const TransferCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new pair of folders for each case, so nothing left by one row can cause a conflict in the
    // next.
    Scene scene;
    if (c.needs != TransferCase::kNothing) {
      if (::geteuid() != 0 || !scene.Mount("size=64k")) {
        std::printf("skipped (needs root to mount a tmpfs): %s\n", c.name);
        // Passes over this row only. GTEST_SKIP would return from the test and drop the rows that
        // need no root.
        continue;
      }
    }
    std::vector<FileOpItem> items = c.setup(scene);
    if (c.needs == TransferCase::kReadOnlyTmpfs) {
      // Has to come after setup and before the transfer, since setup may write into the
      // destination.
      ASSERT_TRUE(scene.RemountReadOnly());
    }
    FileOpHooks hooks;
    // The false keeps the answer to the one conflict that was asked about, so a later item would
    // ask again.
    hooks.conflict = [&](const std::string&, const std::string&) { return ConflictAnswer{c.answer, false}; };
    const std::vector<FileOpResult> results = CopyOrMoveFiles(items, scene.dest, c.mode, hooks);
    // Stops the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(results.size(), c.expected.size());
    for (size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(static_cast<int>(results[i].outcome), static_cast<int>(c.expected[i])) << "item " << i;
    c.check(scene);
    // Asked of every case that ran, failed transfers included, as those are the ones that could
    // leave a part-copy.
    EXPECT_TRUE(scene.NoLeftovers());
  }
}

TEST(FileTransfer, AnAnswerForAllIsAskedOnce) {
  Scene s;
  for (const char* n : {"a", "b", "c"}) {
    WriteFile(s.S(n), std::string("new ") + n);
    WriteFile(s.D(n), "old");
  }
  int asked = 0;
  FileOpHooks hooks;
  hooks.conflict = [&](const std::string&, const std::string&) {
    ++asked;
    // The true extends the answer to the conflicts still to come: three targets exist, yet the
    // hook runs once.
    return ConflictAnswer{ConflictChoice::kReplace, true};
  };
  const auto results =
      CopyOrMoveFiles({s.Item("a"), s.Item("b"), s.Item("c")}, s.dest, FileOpMode::kCopy, hooks);
  EXPECT_EQ(asked, 1);
  for (const auto& r : results) EXPECT_EQ(r.outcome, FileOpOutcome::kDone);
  EXPECT_EQ(ReadFile(s.D("c")), "new c");
}

// Without a hook nobody can agree to a replacement, so the target is kept. Move mode is used to
// check that the source is not removed either.
TEST(FileTransfer, NoConflictHookMeansSkipNeverReplace) {
  Scene s;
  WriteFile(s.S("a"), "new");
  WriteFile(s.D("a"), "old");
  const auto results = CopyOrMoveFiles({s.Item("a")}, s.dest, FileOpMode::kMove, {});
  EXPECT_EQ(results[0].outcome, FileOpOutcome::kSkipped);
  EXPECT_EQ(ReadFile(s.D("a")), "old");
  EXPECT_EQ(ReadFile(s.S("a")), "new");
}

TEST(FileTransfer, StopMidwayLeavesNoPartAndMarksTheRestStopped) {
  Scene s;
  WriteFile(s.S("big"), std::string(3 << 20, 'b'));  // several blocks
  WriteFile(s.S("later"), "l");
  FileOpHooks hooks;
  // Returning false asks for a stop. That happens at the first report of 1 MiB or more, while the
  // file has 3 MiB, so the copy is already under way.
  hooks.progress = [](uint64_t done, uint64_t, size_t) { return done < (1u << 20); };
  const auto results = CopyOrMoveFiles({s.Item("big"), s.Item("later")}, s.dest, FileOpMode::kCopy, hooks);
  EXPECT_EQ(results[0].outcome, FileOpOutcome::kStopped);
  // The second file was never begun, but it still gets a result, so the list stays as long as the
  // items.
  EXPECT_EQ(results[1].outcome, FileOpOutcome::kStopped);
  // Counts hidden names as well, so a temporary part-copy would fail it.
  EXPECT_TRUE(fs::is_empty(s.dest));
  EXPECT_TRUE(Exists(s.S("big")));
}

TEST(FileTransfer, AFileChangedSinceTheIndexIsCopiedAndNamed) {
  Scene s;
  WriteFile(s.S("a"), "grown since");
  FileOpItem item = s.Item("a");
  // Copied before the size is altered, so it keeps the true 11 bytes of "grown since", while item
  // claims 3. A differing size sets the changed flag but does not prevent the copy.
  FileOpItem same = item;
  item.indexed_size = 3;
  const auto results = CopyOrMoveFiles({item}, s.dest, FileOpMode::kCopy, {});
  EXPECT_EQ(results[0].outcome, FileOpOutcome::kDone);
  EXPECT_TRUE(results[0].changed);
  // Without this the second copy would meet an existing target and, with no hook, be skipped
  // instead of copied.
  fs::remove(s.D("a"));
  EXPECT_FALSE(CopyOrMoveFiles({same}, s.dest, FileOpMode::kCopy, {})[0].changed);
}

TEST(FileTransfer, FreeNameNumbersBeforeTheExtension) {
  Scene s;
  // Only the last dot starts an extension, so "x.tar.gz" is split before ".gz", and a leading dot
  // starts none.
  const std::pair<const char*, const char*> kCases[] = {{"a.txt", "a (2).txt"},
                                                        {"noext", "noext (2)"},
                                                        {".hidden", ".hidden (2)"},
                                                        {"x.tar.gz", "x.tar (2).gz"}};
  // The folder is still empty here: numbering begins at 2 whether or not the plain name is taken.
  for (const auto& [name, expected] : kCases) EXPECT_EQ(FreeNameIn(s.dest, name), expected) << name;
  WriteFile(s.D("a (2).txt"), "");
  EXPECT_EQ(FreeNameIn(s.dest, "a.txt"), "a (3).txt");
}

}  // namespace
}  // namespace quelstor
