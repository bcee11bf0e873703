// Disks that come and go, on real loop-mounted ext4 images (root only): the connected state and the
// mount table's change notice follow a mount and an unmount, and `qel watch` (the real program, as a
// child process stopped with SIGTERM) indexes a database whose on-connect option is set once when its
// disk is mounted, again only when its index is older than the age, and never one without the option.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "indexing/connected_state.h"
#include "indexing/disk_inventory.h"
#include "indexing/mount_monitor.h"
#include "indexing_support.h"
#include "loop_disk_support.h"
#include "qel_support.h"

namespace quelstor {
namespace {

namespace fs = std::filesystem;
using testing::MakeTree;
using testing::Qel;
using testing::RandomUuid;
using testing::ReadFile;
using testing::Sh;
using testing::ShOut;
using testing::TempDir;

const std::string kQel = std::string(QUELSTOR_BIN_DIR) + "/qel";

// One ext4 image with a UUID of its own on a loop device, mounted at a folder of its own.
struct LoopImage {
  std::string uuid, image, loop, mnt;
  bool mounted = false;

  bool Make(const std::string& folder, const std::string& name, std::random_device& seed) {
    uuid = RandomUuid(seed);
    image = folder + name + ".img";
    mnt = folder + name;
    fs::create_directory(mnt);
    if (!Sh("truncate -s 8M " + image) || !Sh("mkfs.ext4 -q -F -U " + uuid + " " + image)) return false;
    loop = ShOut("losetup -f --show " + image);
    return !loop.empty();
  }
  bool Mount() { return mounted = Sh("mount " + loop + " " + mnt); }
  bool Unmount() {
    if (!Sh("umount " + mnt)) return false;
    mounted = false;
    return true;
  }
  void Release() {
    if (mounted) Sh("umount " + mnt);
    if (!loop.empty()) Sh("losetup -d " + loop);
  }
};

class LoopWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting loop images needs root";
    std::random_device seed;
    for (LoopImage* img : {&a_, &b_}) {
      if (!img->Make(dir_.folder(), img == &a_ ? "a" : "b", seed)) GTEST_SKIP() << "no loop devices here";
      if (!img->Mount()) GTEST_SKIP() << "cannot mount a loop device here";
    }
  }
  void TearDown() override {
    if (watch_ > 0) {
      ::kill(watch_, SIGKILL);
      ::waitpid(watch_, nullptr, 0);
    }
    a_.Release();
    b_.Release();
  }

  // `qel watch` as a child process, its stdout and stderr going to files.
  void StartWatch() {
    out_ = dir_.folder() + "watch.out";
    err_ = dir_.folder() + "watch.err";
    watch_ = fork();
    if (watch_ == 0) {
      int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      execl(kQel.c_str(), kQel.c_str(), "--home", home_.folder().c_str(), "watch",
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // Waits (a minute at most, for a loaded machine) until `file` holds `count` lines that start with
  // `prefix`; false when it never does.
  bool AwaitLines(const std::string& file, const std::string& prefix, size_t count) {
    for (int i = 0; i < 1200; ++i) {
      if (CountLines(ReadFile(file), prefix) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  static size_t CountLines(const std::string& text, const std::string& prefix) {
    size_t n = 0, pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string::npos) break;
      if (text.compare(pos, prefix.size(), prefix) == 0) ++n;
      pos = nl + 1;
    }
    return n;
  }
  int StopWatch() {
    ::kill(watch_, SIGTERM);
    int status = 0;
    ::waitpid(watch_, &status, 0);
    watch_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir dir_, home_;
  LoopImage a_, b_;
  testing::LoopTestTurn turn_;  // first: held from before SetUp until after TearDown
  pid_t watch_ = -1;
  std::string out_, err_;
};

TEST_F(LoopWatch, TheConnectedStateFollowsMountAndUnmount) {
  auto made = Qel(home_, {"new", "--title", "Card", "--include", a_.mnt});
  ASSERT_EQ(made.rc, 0) << made.err;
  auto rows = testing::RegistryRows(home_);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].ID, "<" + a_.uuid + ">");
  auto inventory = SystemDiskInventory();
  auto connected = [&] {
    auto disks = inventory->Disks();
    EXPECT_TRUE(disks);
    return disks ? ConnectionOf(rows[0].ID, *disks) : DiskConnection::kUnknown;
  };
  auto status = [&] {
    auto r = Qel(home_, {"status", "--format", "tsv", "Card"});
    EXPECT_EQ(r.rc, 0) << r.err;
    return r.out.substr(0, r.out.find("\t\t"));
  };
  const std::string line = "Card\t" + rows[0].RealName + "\t";

  auto watch = MountTableWatch::Open();
  ASSERT_TRUE(watch) << watch.error().message;
  EXPECT_FALSE(watch->Changed()) << "nothing has changed since the table was opened";
  EXPECT_EQ(connected(), DiskConnection::kConnected);
  EXPECT_EQ(status(), line + "yes");

  ASSERT_TRUE(a_.Unmount());
  EXPECT_EQ(watch->Wait(10000), MountTableWatch::Event::kChanged);
  EXPECT_EQ(connected(), DiskConnection::kNotConnected);
  EXPECT_EQ(status(), line + "no");
  EXPECT_FALSE(watch->Changed()) << "a change is told once";

  ASSERT_TRUE(b_.Unmount());  // another disk leaving changes the table, not this state
  EXPECT_EQ(watch->Wait(10000), MountTableWatch::Event::kChanged);
  EXPECT_EQ(connected(), DiskConnection::kNotConnected);

  ASSERT_TRUE(a_.Mount());
  EXPECT_EQ(watch->Wait(10000), MountTableWatch::Event::kChanged);
  EXPECT_EQ(connected(), DiskConnection::kConnected);
  EXPECT_EQ(status(), line + "yes");
}

// Disk a: "Alpha" (on-connect 1d) and "Quiet" (no option); disk b: "Beta" (on-connect 0, every time).
TEST_F(LoopWatch, WatchIndexesADiskWithTheOptionOnceWhenItIsMounted) {
  MakeTree(a_.mnt, {"alpha-photo.jpg", "dcim/b.jpg"});
  MakeTree(b_.mnt, {"beta.txt"});
  ASSERT_EQ(Qel(home_, {"new", "--title", "Alpha", "--include", a_.mnt, "--on-connect", "1d"}).rc, 0);
  ASSERT_EQ(Qel(home_, {"new", "--title", "Quiet", "--include", a_.mnt}).rc, 0);
  ASSERT_EQ(Qel(home_, {"new", "--title", "Beta", "--include", b_.mnt, "--on-connect", "0"}).rc, 0);
  ASSERT_TRUE(a_.Unmount());
  ASSERT_TRUE(b_.Unmount());

  StartWatch();
  ASSERT_TRUE(AwaitLines(err_, "qel: watching", 1)) << ReadFile(err_);
  ASSERT_TRUE(a_.Mount());
  ASSERT_TRUE(AwaitLines(out_, "Alpha\t", 1)) << ReadFile(out_) << ReadFile(err_);
  // Away and back at once: the index is younger than a day, so no second run.
  ASSERT_TRUE(Sh("umount " + a_.mnt + " && mount " + a_.loop + " " + a_.mnt));
  // Beta's runs show that the watch has looked at the table after each change above.
  ASSERT_TRUE(b_.Mount());
  ASSERT_TRUE(AwaitLines(out_, "Beta\t", 1)) << ReadFile(out_) << ReadFile(err_);
  ASSERT_TRUE(b_.Unmount());
  ASSERT_TRUE(AwaitLines(err_, "qel: Beta: the disk is disconnected", 1)) << ReadFile(err_);
  ASSERT_TRUE(b_.Mount());  // age 0: every connection runs
  ASSERT_TRUE(AwaitLines(out_, "Beta\t", 2)) << ReadFile(out_) << ReadFile(err_);
  EXPECT_EQ(StopWatch(), 0) << "SIGTERM ends the watch cleanly";

  const std::string out = ReadFile(out_);
  EXPECT_EQ(CountLines(out, "Alpha\t"), 1u) << out;
  EXPECT_EQ(CountLines(out, "Beta\t"), 2u) << out;
  EXPECT_EQ(CountLines(out, "Quiet\t"), 0u) << out;
  EXPECT_EQ(CountLines(out, ""), 3u) << out;
  const std::string err = ReadFile(err_);
  EXPECT_EQ(CountLines(err, "qel: Alpha: the disk is connected; indexing"), 1u) << err;
  EXPECT_EQ(CountLines(err, "qel: Quiet:"), 0u) << err;

  // The runs were real indexing runs: the files of the disks can be found.
  auto found = Qel(home_, {"search", "alpha-photo"});
  EXPECT_EQ(found.rc, 0) << found.err;
  EXPECT_NE(found.out.find(a_.mnt + "/alpha-photo.jpg"), std::string::npos) << found.out;
  auto rows = testing::RegistryRows(home_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].TotalItems, "4");  // alpha-photo.jpg, dcim, b.jpg, lost+found
  EXPECT_EQ(rows[1].TimeIndex, "-") << "the database without the option was never indexed";
  EXPECT_EQ(rows[2].TotalItems, "2");

  // qel status tells how the last run ended, and when.
  auto status = Qel(home_, {"status", "--format", "tsv"});
  ASSERT_EQ(status.rc, 0) << status.err;
  const std::string alpha = status.out.substr(0, status.out.find('\n'));
  const std::string prefix = "Alpha\t" + rows[0].RealName + "\tyes\tCompleted\t";
  ASSERT_EQ(alpha.compare(0, prefix.size(), prefix), 0) << alpha;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(alpha[prefix.size()])) &&
              alpha.compare(prefix.size() + 4, 1, "-") == 0 &&
              alpha.find('T', prefix.size()) != std::string::npos)
      << alpha;
  EXPECT_NE(status.out.find("\nQuiet\t" + rows[1].RealName +
                            "\tyes\t\t\tpreviews=off\thashes=off\ton-connect=off\n"),
            std::string::npos)
      << "never run: no outcome, no end\n"
      << status.out;
}

}  // namespace
}  // namespace quelstor
