// The walk with folders listed ahead on other threads writes the same bytes as the one-thread walk:
// same records in the same order, same folder numbers, same unlistable report, same end after a stop
// or a failed write, and no descriptor left open.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>

#include "indexing/folder_scanner.h"
#include "indexing/index_writer.h"
#include "indexing_support.h"
#include "qel_support.h"

namespace quelstor {
namespace {

using testing::MakeTree;
using testing::RemoveBelow;
using testing::TempDir;

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

struct Outcome {
  std::string items, folders;
  int64_t item_count = 0, unlistable = 0;
  std::vector<std::string> unlistable_folders;
  std::string current_item;
  bool stopped = false, write_failed = false;
  Status error;
  int pumps = 0;
  int peak_fds = 0;  // descriptors open at the busiest pump, when counted
  size_t listers = 0;
};

// One walk of `includes` into "db" files in `dir`; `stop_after` pumps (or never, when negative).
// With `count_fds`, the pump counts the process's open descriptors at every folder.
Outcome Walk(const TempDir& dir, const std::vector<std::string>& includes,
             const std::vector<std::string>& excludes, const WalkOptions& options, int stop_after,
             bool count_fds = false) {
  Outcome o;
  const std::string items = ItemFilePath(dir.folder(), "db"), folders = FolderFilePath(dir.folder(), "db");
  IndexFileWriter out;
  EXPECT_FALSE(out.Open(items, folders));
  {
    IndexMachine machine(
        out, excludes,
        [&] {
          ++o.pumps;
          if (count_fds) o.peak_fds = std::max(o.peak_fds, OpenDescriptors());
        },
        [&] { return stop_after >= 0 && o.pumps > stop_after; }, options);
    for (const auto& inc : includes) machine.IndexIncludedFolder(inc);
    o.item_count = machine.items();
    o.unlistable = machine.unlistable_count();
    o.unlistable_folders = machine.unlistable_folders();
    o.current_item = machine.current_item();
    o.stopped = machine.stopped();
    o.error = machine.error();
    o.listers = machine.lister_threads();
  }
  o.write_failed = out.Close().has_value();
  if (!o.write_failed) {
    o.items = testing::ReadFile(items);
    o.folders = testing::ReadFile(folders);
  }
  return o;
}

// Listers on from the first folder, with windows from tight (one folder ahead) to the default, and
// more listers than cores so that they contend: as many as a cold disk brings, from the start or
// started one by one as the walk goes (every folder counted as a wait on the device).
std::vector<std::pair<std::string, WalkOptions>> AheadConfigs() {
  WalkOptions tight{1, 0, 1, 1};
  WalkOptions small{3, 0, 4, 4096};
  WalkOptions wide{2, 0, 128, size_t{2} << 20};
  WalkOptions lazy{};  // as the indexing run makes it
  WalkOptions many{16, 0, 32, size_t{1} << 20};
  WalkOptions growing{1, 0, 64, size_t{2} << 20, 12, 0};
  return {{"tight", tight}, {"small", small}, {"wide", wide},
          {"lazy", lazy},   {"many", many},   {"growing", growing}};
}

// Item lines with every Modified at or after `from` shown as "now": an entry that cannot be examined
// gets the time of indexing, which differs from one walk to the next.
std::string MaskTimesFrom(const std::string& items, int64_t from) {
  std::string out;
  size_t pos = 0;
  while (pos < items.size()) {
    size_t end = items.find("\r\n", pos);
    std::string line = items.substr(pos, end - pos);
    size_t sep = line.rfind(kFieldSep);
    if (sep != std::string::npos && std::stoll(line.substr(sep + kFieldSep.size())) >= from)
      line = line.substr(0, sep + kFieldSep.size()) + "now";
    out += line + "\r\n";
    pos = end + 2;
  }
  return out;
}

void ExpectSameAsOneThreadWalk(const TempDir& dir, const std::vector<std::string>& includes,
                               const std::vector<std::string>& excludes, int stop_after,
                               const std::string& what, int64_t mask_times_from = INT64_MAX) {
  const int fds = OpenDescriptors();
  Outcome one = Walk(dir, includes, excludes, WalkOptions{0}, stop_after);
  one.items = MaskTimesFrom(one.items, mask_times_from);
  EXPECT_EQ(OpenDescriptors(), fds) << what;
  for (const auto& [name, options] : AheadConfigs()) {
    const std::string label = what + " / " + name;
    Outcome ahead = Walk(dir, includes, excludes, options, stop_after);
    ahead.items = MaskTimesFrom(ahead.items, mask_times_from);
    EXPECT_EQ(ahead.items, one.items) << label;
    EXPECT_EQ(ahead.folders, one.folders) << label;
    EXPECT_EQ(ahead.item_count, one.item_count) << label;
    EXPECT_EQ(ahead.unlistable, one.unlistable) << label;
    EXPECT_EQ(ahead.unlistable_folders, one.unlistable_folders) << label;
    EXPECT_EQ(ahead.current_item, one.current_item) << label;
    EXPECT_EQ(ahead.stopped, one.stopped) << label;
    EXPECT_EQ(ahead.write_failed, one.write_failed) << label;
    EXPECT_EQ(ahead.error.has_value(), one.error.has_value()) << label;
    EXPECT_EQ(ahead.pumps, one.pumps) << label << ": the pump runs once per folder, as before";
    EXPECT_EQ(OpenDescriptors(), fds) << label << ": a descriptor left open";
  }
}

// A deterministic tree of `n` entries: folders up to `depth` levels, files, empty folders, links to
// files, to folders (up the tree too) and to nothing, and awkward names.
std::vector<std::string> RandomTree(unsigned seed, int n, int depth) {
  std::mt19937 rng(seed);
  std::vector<std::string> folders = {""}, lines;
  for (int i = 0; i < n; ++i) {
    const std::string& parent = folders[rng() % folders.size()];
    const int level = static_cast<int>(std::count(parent.begin(), parent.end(), '/'));
    const std::string name = parent + (i % 97 == 5 ? "odd\nname " : "e") + std::to_string(i);
    switch (rng() % 10) {
      case 0:
      case 1:
        if (level < depth) {
          folders.push_back(name + "/");
          lines.push_back(name + "/");
          break;
        }
        [[fallthrough]];
      default:
        lines.push_back(name);
        break;
      case 2:
        lines.push_back(name + (rng() % 2 ? " -> .." : " -> missing"));
        break;
    }
  }
  return lines;
}

TEST(IndexWalkAhead, EveryTreeShapeGivesTheBytesOfTheOneThreadWalk) {
  struct Shape {
    const char* name;
    std::function<std::vector<std::string>()> lines;
    std::vector<std::string> excluded;  // below the root
  };
  auto deep = [] {
    std::string p;
    std::vector<std::string> l;
    for (int i = 0; i < 60; ++i) l.push_back((p += "level" + std::to_string(i) + "/") + "file.txt");
    return l;
  };
  auto wide = [] {
    std::vector<std::string> l;
    for (int i = 0; i < 300; ++i) l.push_back("w" + std::to_string(i) + (i % 3 ? "/f.txt" : "/"));
    for (int i = 0; i < 200; ++i) l.push_back("file" + std::to_string(i));
    return l;
  };
  auto empties = [] {
    return std::vector<std::string>{"a/", "b/c/", "d/e/f/", "g/h/", "g/i.txt", "j/k/l/m/", "n/x"};
  };
  const Shape shapes[] = {
      {"empty root", [] { return std::vector<std::string>{}; }, {}},
      {"deep", deep, {}},
      {"wide", wide, {"/w7", "/w8/"}},
      {"empty folders", empties, {}},
      {"only excluded inside",
       [] {
         return std::vector<std::string>{"a/skip/x", "b/y"};
       },
       {"/a/skip"}},
      {"links",
       [] {
         return std::vector<std::string>{"d/f", "up -> .", "d/loop -> ../d", "broken -> none",
                                         "tofile -> d/f"};
       },
       {}},
      {"random", [] { return RandomTree(7, 3000, 6); }, {"/e12", "/e40/e77"}},
      {"random deep", [] { return RandomTree(11, 1500, 25); }, {}},
  };
  for (const Shape& s : shapes) {
    TempDir dir;
    const std::string r = dir.folder() + "t";
    MakeTree(r, s.lines());
    std::vector<std::string> excluded;
    for (const auto& e : s.excluded) excluded.push_back(r + e);
    ExpectSameAsOneThreadWalk(dir, {r}, excluded, -1, s.name);
    // Two included folders, the second inside the first: numbering carries over.
    ExpectSameAsOneThreadWalk(dir, {r, r + "/"}, excluded, -1, std::string(s.name) + " twice");
  }
}

TEST(IndexWalkAhead, AStopAtAnyFolderEndsBothWalksAtTheSameRecord) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  MakeTree(r, RandomTree(3, 2000, 5));
  for (int stop_after : {0, 1, 2, 5, 17, 40, 100, 250})
    ExpectSameAsOneThreadWalk(dir, {r}, {}, stop_after, "stop after " + std::to_string(stop_after));
}

TEST(IndexWalkAhead, AFailedWriteEndsTheListersWithoutLeaks) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  // Long names pass the writer's 1 MiB buffer quickly, so its first flush meets the limit.
  std::vector<std::string> lines;
  for (int f = 0; f < 40; ++f)
    for (int i = 0; i < 120; ++i)
      lines.push_back("d" + std::to_string(f) + "/" + std::string(200, 'n') + std::to_string(i));
  MakeTree(r, lines);
  const int fds = OpenDescriptors();
  Outcome one, ahead;
  {
    testing::FileSizeLimit full_disk(100000);
    one = Walk(dir, {r}, {}, WalkOptions{0}, -1);
    ahead = Walk(dir, {r}, {}, WalkOptions{1, 0, 8, size_t{1} << 20}, -1);
  }
  EXPECT_TRUE(one.write_failed);
  EXPECT_TRUE(ahead.write_failed);
  EXPECT_LT(ahead.item_count, static_cast<int64_t>(lines.size() + 40))
      << "the walk went on after the failure";
  EXPECT_EQ(ahead.item_count, one.item_count);
  EXPECT_EQ(ahead.pumps, one.pumps);
  EXPECT_EQ(OpenDescriptors(), fds);
}

// A spine `depth` folders deep, built relative to held descriptors since its paths pass PATH_MAX.
// Each level holds a file, an empty folder and the next level; the names alternate so that, whatever
// order the file system lists in (by name, by creation, either way round, by hash), the next level
// comes before its empty sibling at about half the levels: those folders still have a subfolder to
// open once the spine below them is walked.
int64_t MakeSpine(const std::string& root, int depth) {
  MakeTree(root, {});
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int64_t items = 0;
  for (int i = 0; i < depth && fd >= 0; ++i) {
    const char* spine = i % 2 ? "bb" : "aa";
    const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    close(file);
    for (const char* name : {"aa", "bb"}) mkdirat(fd, name, 0755);
    const int next = openat(fd, spine, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    items += file >= 0 && fd >= 0 ? 3 : 0;
  }
  if (fd >= 0) close(fd);
  return items;
}

// Runs `body` in a child process limited to `max_files` descriptors and to one core; the child's
// gtest failures come back as its exit status.
void InLimitedChild(rlim_t max_files, const std::function<void()>& body) {
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof mine, &mine) == 0)
      for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mine)) {
          CPU_SET(c, &one);
          break;
        }
    const rlimit limit{max_files, max_files};
    if (sched_setaffinity(0, sizeof one, &one) != 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
    body();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the limited child failed: " << status;
}

TEST(IndexWalkDeep, ATreeDeeperThanTheDescriptorLimitIsRecordedWholeOnOneCore) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  const int depth = 1500;  // 4,500 bytes of path at the bottom
  const int64_t items = MakeSpine(r, depth);
  ASSERT_EQ(items, 3 * depth);

  // Without a limit: both walks write the same bytes, every entry.
  ExpectSameAsOneThreadWalk(dir, {r}, {}, -1, "deep spine");
  const Outcome whole = Walk(dir, {r}, {}, WalkOptions{0}, -1);
  ASSERT_EQ(whole.item_count, items);
  ASSERT_EQ(whole.unlistable, 0);

  // 64 descriptors, one core: the run's own choice of walk there (no listers) and the one-thread walk
  // record the whole tree.
  const std::pair<const char*, WalkOptions> configs[] = {{"default", WalkOptions{}},
                                                         {"one thread", WalkOptions{0}}};
  InLimitedChild(64, [&] {
    for (const auto& [label, options] : configs) {
      const Outcome o = Walk(dir, {r}, {}, options, -1);
      EXPECT_FALSE(o.error) << label << ": " << (o.error ? o.error->message : "");
      EXPECT_EQ(o.item_count, items) << label;
      EXPECT_EQ(o.unlistable, 0) << label;
      EXPECT_TRUE(o.items == whole.items && o.folders == whole.folders) << label;
    }
  });

  int root = open(r.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  unlinkat(root, "f", 0);
  RemoveBelow(root, "aa");
  RemoveBelow(root, "bb");
  close(root);
}

// Listers ahead on a deep spine whose levels still have a subfolder to open after the spine below
// them: the descriptors held stay within the levels kept, the folders ahead and a few per lister at
// any depth, so the walk records the whole tree under a low descriptor limit too.
TEST(IndexWalkDeep, ListersAheadHoldBoundedDescriptorsOnADeepTreeWithSideBranches) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  const int64_t items = MakeSpine(r, 1500);
  const Outcome whole = Walk(dir, {r}, {}, WalkOptions{0}, -1);
  ASSERT_EQ(whole.item_count, items);

  struct Case {
    const char* label;
    WalkOptions options;
  } cases[] = {
      {"two listers", {2, 0, 8, size_t{1} << 20, 2}},
      {"sixteen listers", {16, 0, 32, size_t{1} << 20, 16}},
      {"growing to eight", {1, 0, 16, size_t{1} << 20, 8, 0}},
  };
  for (const Case& c : cases) {
    const int before = OpenDescriptors();
    const Outcome o = Walk(dir, {r}, {}, c.options, -1, true);
    // The walk's own: levels kept, folders ahead, a reopened folder, one being opened and one borrowed
    // per thread (the writer's too), and the two index files.
    const int threads = std::max(c.options.listers, c.options.max_listers) + 1;
    const int bound = static_cast<int>(WalkAhead::kHeldLevels + c.options.ahead_folders) + 3 * threads + 2;
    EXPECT_LE(o.peak_fds - before, bound) << c.label;
    EXPECT_GT(o.peak_fds, before) << c.label << ": the pump did not count";
    EXPECT_FALSE(o.error) << c.label;
    EXPECT_EQ(o.listers, static_cast<size_t>(std::max(c.options.listers, c.options.max_listers))) << c.label;
    EXPECT_TRUE(o.items == whole.items && o.folders == whole.folders) << c.label;
    EXPECT_EQ(OpenDescriptors(), before) << c.label << ": a descriptor left open";
  }
  InLimitedChild(64, [&] {
    const Outcome o = Walk(dir, {r}, {}, cases[0].options, -1);
    EXPECT_FALSE(o.error) << (o.error ? o.error->message : "");
    EXPECT_EQ(o.item_count, items);
    EXPECT_TRUE(o.items == whole.items && o.folders == whole.folders);
  });

  int root = open(r.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  unlinkat(root, "f", 0);
  RemoveBelow(root, "aa");
  RemoveBelow(root, "bb");
  close(root);
}

// A folder that cannot be opened for want of a descriptor is not a folder that cannot be listed: the
// walk ends with an error naming it rather than a run that looks complete without its subtree.
TEST(IndexWalkDeep, RunningOutOfDescriptorsIsAnErrorNotAShortIndex) {
  TempDir dir;
  const std::string r = dir.folder() + "t";
  const int64_t items = MakeSpine(r, 200);
  TempDir home;
  ASSERT_EQ(testing::Qel(home, {"new", "--title", "deep", "--include", r}).rc, 0);
  std::vector<WalkOptions> walks = {WalkOptions{0}};
#ifndef __SANITIZE_ADDRESS__
  // Not under the sanitizers: their check of a new thread's object opens a pipe, and with every
  // descriptor taken that check fails on its own and reports a fault that is not there.
  walks.push_back(WalkOptions{1, 0, 8, 1 << 20});
#endif
  InLimitedChild(64, [&] {
    for (const WalkOptions& options : walks) {
      // Leave the walk fewer descriptors than the levels it keeps: only the index files' two fit.
      std::vector<int> taken;
      for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
      for (int i = 0; i < 4 && !taken.empty(); ++i, taken.pop_back()) close(taken.back());
      const Outcome o = Walk(dir, {r}, {}, options, -1);
      for (int fd : taken) close(fd);
      ASSERT_TRUE(o.error) << options.listers;
      EXPECT_EQ(o.error->code, EMFILE);
      EXPECT_NE(o.error->message.find(r + "/"), std::string::npos) << o.error->message;
      EXPECT_LT(o.item_count, items);
      EXPECT_EQ(o.unlistable, 0) << "reported as a folder that cannot be listed";
    }
    // The run: exit status 2 naming the folder, and no short index put in place.
    std::vector<int> taken;
    for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    for (int i = 0; i < 12 && !taken.empty(); ++i, taken.pop_back()) close(taken.back());
    const testing::QelRun run = testing::Qel(home, {"index"});
    for (int fd : taken) close(fd);
    EXPECT_EQ(run.rc, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("Too many open files"), std::string::npos) << run.err;
    const std::vector<TDatabaseEntry> rows = testing::RegistryRows(home);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].TotalItems, "0") << "a short index was recorded";
  });
}

// Permission shapes mean nothing as root; the unprivileged run of the *Permissions* tests covers them.
TEST(IndexWalkAheadPermissions, UnlistableFoldersAreReportedAsByTheOneThreadWalk) {
  if (geteuid() == 0) {
    if (std::getenv("QUELSTOR_REQUIRE_UNPRIVILEGED")) FAIL() << "running as root";
    GTEST_SKIP() << "root lists every folder";
  }
  TempDir dir;
  const std::string r = dir.folder() + "t";
  MakeTree(r, RandomTree(5, 1500, 4));
  MakeTree(r, {"locked/a/b", "readonly/sub/x", "readonly/y", "searchonly/z", "deep/1/2/3/locked/q"});
  // Old times on everything, so that only the entries that cannot be examined carry "now".
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const auto& e : std::filesystem::recursive_directory_iterator(r))
    ASSERT_EQ(utimensat(AT_FDCWD, e.path().c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << e.path();
  const int64_t now = 1500000000;
  struct Lock {
    const char* path;
    mode_t mode;
  } locks[] = {{"/locked", 0}, {"/readonly", 0444}, {"/searchonly", 0111}, {"/deep/1/2/3/locked", 0}};
  for (const auto& l : locks) ASSERT_EQ(chmod((r + l.path).c_str(), l.mode), 0);
  ExpectSameAsOneThreadWalk(dir, {r}, {}, -1, "locked folders", now);
  ExpectSameAsOneThreadWalk(dir, {r, r + "/locked"}, {}, -1, "a locked included folder", now);
}

}  // namespace
}  // namespace quelstor
