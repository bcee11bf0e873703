// Several processes on one program folder: every change lands on the registry as it is on disk, one
// run indexes a database at a time, an interrupted swap or save is finished or cleaned at the next
// lock, and values that would break the registry are refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "core/atomic_file.h"
#include "shell/table_words.h"
#include "core/catalogue_lock.h"
#include "core/pair_swap.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "indexing/index_writer.h"
#include "indexing/indexing_run.h"
#include "indexing_support.h"
#include "qel.h"

namespace quelstor {
namespace {

using testing::MakeTree;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The built program itself, for the tests that need separate processes. Where a test reads the
// output or the messages, it calls cli::QelMain in this process instead.
const std::string kQel = std::string(QUELSTOR_BIN_DIR) + "/qel";

// Starts `qel --home HOME args...` as a child process with its output thrown away; returns its pid.
pid_t Spawn(const std::string& home, std::vector<std::string> args) {
  // The program's path goes first because execv passes the list on as argv, whose first element is
  // the program name.
  args.insert(args.begin(), {kQel, "--home", home});
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer. The other pointers lead into the
    // strings of args, which must stay unchanged until the call.
    argv.push_back(nullptr);
    execv(kQel.c_str(), argv.data());
    // Reached only when execv fails. _exit ends the child without running the test program's exit
    // handlers or flushing its copied buffers; Wait then reports 127.
    _exit(127);
  }
  return pid;
}

// Returns the exit code, or -1 for a child ended by a signal, so a crash is never taken for exit
// code 0.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A shell loop of `count` qel commands in a child process.
pid_t SpawnLoop(const std::string& home, int count, const std::string& command) {
  // The loop stops with code 1 at the first command that fails, so a result of 0 from Wait means
  // that all `count` runs succeeded. The paths stand in single quotes and so must not contain one;
  // `command` is inserted as it is and brings its own quotes.
  std::string script = "for i in $(seq " + std::to_string(count) + "); do '" + kQel + "' --home '" + home +
                       "' " + command + " >/dev/null 2>&1 || exit 1; done";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Each read also expects a parse without warnings, so a damaged registry fails the test even when
// the number of rows is right. On failure the list is empty.
std::vector<TDatabaseEntry> Rows(const std::string& databases) {
  UiText texts;
  auto load = ReadDataBases(databases, TableWords(texts));
  EXPECT_TRUE(load);
  if (load) {
    EXPECT_TRUE(load->warnings.empty());
  }
  return load ? load->rows : std::vector<TDatabaseEntry>{};
}

// A multiset, because many databases share a title here: fifteen rows named A must count as
// fifteen.
std::multiset<std::string> Titles(const std::vector<TDatabaseEntry>& rows) {
  std::multiset<std::string> t;
  for (const auto& r : rows) t.insert(r.NameDatabase);
  return t;
}

struct Home {
  TempDir dir;
  std::string home = dir.folder();
  std::string databases = dir.folder() + "databases/";
  std::string tree;
  // With 600 folders, i / 50 spreads them over d0 to d11; the last line is d11/e599/f.txt. That
  // makes 600 files, 600 folders and 12 parents, 1212 items. With 0 the tree holds just a.txt, so
  // an index of it counts 1 item.
  explicit Home(int folders = 0) {
    std::vector<std::string> lines;
    for (int i = 0; i < folders; ++i)
      lines.push_back("d" + std::to_string(i / 50) + "/e" + std::to_string(i) + "/f.txt");
    if (lines.empty()) lines.push_back("a.txt");
    MakeTree(dir.path() / "tree", lines);
    tree = dir.folder() + "tree";
  }
};

TEST(SharedCatalogue, TwoProcessesLoseNoDatabaseNorResult) {
  {
    SCOPED_TRACE("two qel new loops at once");
    Home h;
    // Both loops read, change and save the same registry. If a process saved a copy read before
    // the other's change, that row would vanish and fewer than 30 would remain.
    pid_t a = SpawnLoop(h.home, 15, "new --title A --include '" + h.tree + "'");
    pid_t b = SpawnLoop(h.home, 15, "new --title B --include '" + h.tree + "'");
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    auto rows = Rows(h.databases);
    EXPECT_EQ(rows.size(), 30u);
    EXPECT_EQ(Titles(rows).count("A"), 15u);
    EXPECT_EQ(Titles(rows).count("B"), 15u);
  }
  {
    SCOPED_TRACE("qel new during qel index");
    // The larger tree gives the indexing run time to overlap with the twenty additions. The
    // expected rows are the same however the two interleave, so the test does not depend on
    // timing.
    Home h(600);
    pid_t first = Spawn(h.home, {"new", "--title", "Big", "--include", h.tree});
    ASSERT_EQ(Wait(first), 0);
    pid_t index = Spawn(h.home, {"index", "Big"});
    pid_t adds = SpawnLoop(h.home, 20, "new --title Added --include '" + h.tree + "'");
    EXPECT_EQ(Wait(adds), 0);
    EXPECT_EQ(Wait(index), 0);
    auto rows = Rows(h.databases);
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(Titles(rows).count("Added"), 20u);
    // Big was added first and new rows go behind it, so it must still be row 0 after the run has
    // saved its result.
    EXPECT_EQ(rows[0].NameDatabase, "Big");
    EXPECT_EQ(rows[0].TotalItems, "1212") << "600 files, 600 folders, 12 folders above them";
    auto idx = testing::ReadIndex(h.databases, rows[0].RealName);
    EXPECT_EQ(idx.items.size(), 1212u);
  }
  {
    SCOPED_TRACE("a window's copy saved after qel changed the file");
    Home h;
    UiText texts;
    DisplayFormat fmt;
    TableWords words{texts, fmt};
    ASSERT_EQ(Wait(Spawn(h.home, {"new", "--title", "Mine", "--include", h.tree})), 0);
    // From here on this copy is out of date: it knows neither the second database nor the result
    // of the indexing that follows.
    std::vector<TDatabaseEntry> window = Rows(h.databases);  // the window loaded the file
    ASSERT_EQ(Wait(Spawn(h.home, {"new", "--title", "Theirs", "--include", h.tree})), 0);
    ASSERT_EQ(Wait(Spawn(h.home, {"index", "Mine"})), 0);
    const std::string indexed_at = Rows(h.databases)[0].LastUpdate;
    window[0].Checked = false;  // the user unticks a row, then the window saves
    // The callback gets the rows as they are on disk now and merges the old copy into them. The
    // check mark comes from the window, the indexing result from the disk, and the row "Theirs",
    // which the window never saw, stays.
    auto saved = UpdateDataBases(h.databases, words, [&](std::vector<TDatabaseEntry>& disk) {
      disk = MergeWindowRows(window, std::move(disk));
      // An empty Status means no error, which lets the changed rows be saved.
      return Status();
    });
    ASSERT_TRUE(saved);
    auto rows = Rows(h.databases);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].NameDatabase, "Mine");
    EXPECT_FALSE(rows[0].Checked) << "the window's check mark is saved";
    EXPECT_EQ(rows[0].LastUpdate, indexed_at) << "qel's result is not undone";
    EXPECT_EQ(rows[0].TotalItems, "1");
    EXPECT_EQ(rows[1].NameDatabase, "Theirs");
  }
  {
    SCOPED_TRACE("two runs on one database");
    Home h;
    ASSERT_EQ(Wait(Spawn(h.home, {"new", "--title", "One", "--include", h.tree})), 0);
    const std::string real_name = Rows(h.databases)[0].RealName;
    auto held = DatabaseLock::TryAcquire(h.databases, real_name);  // the other run, mid-walk
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->held());
    EXPECT_TRUE(DatabaseBeingIndexed(h.databases, real_name));
    auto second = DatabaseLock::TryAcquire(h.databases, real_name);
    // Being refused is not an error: the call succeeds and the returned lock says busy() instead
    // of held().
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->busy()) << "a second slot in the same process is refused too";

    std::ostringstream out, err;
    // The run reports the database, skips it and ends with 1. The checks below make sure that it
    // wrote no item file and left the count at 0.
    EXPECT_EQ(cli::QelMain({"--home", h.home, "index"}, "/nonexistent/", out, err, false), 1);
    EXPECT_EQ(out.str(), "One\tWorking ...\t0\t-\n");
    EXPECT_NE(err.str().find("being indexed by another run; skipped"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(h.databases + real_name + ".dbt"));
    EXPECT_EQ(Rows(h.databases)[0].TotalItems, "0");
    // The same command succeeds once the lock is released, so nothing but the lock stood in its
    // way.
    held->Release();
    EXPECT_FALSE(DatabaseBeingIndexed(h.databases, real_name));
    std::ostringstream out2, err2;
    EXPECT_EQ(cli::QelMain({"--home", h.home, "index"}, "/nonexistent/", out2, err2, false), 0) << err2.str();
    EXPECT_EQ(Rows(h.databases)[0].TotalItems, "1");
  }
}

// Recreates by hand the files of a swap stopped halfway, then takes the locks that have to repair
// it. The pair lock finishes the swap and the registry lock clears abandoned temporaries, each
// seen through the files left in the folder.
TEST(SharedCatalogue, AnInterruptedSwapIsFinishedAndLeftoversRemovedAtTheNextLock) {
  TempDir dir;
  const std::string db = dir.folder();
  WriteFile(db + "aaaaaaaaaaaaa.dbt", "old items\r\n");
  WriteFile(db + "aaaaaaaaaaaaa.prt", "old folders\r\n");
  // Killed after the journal and the first rename: the item file is new, the folder file old.
  WriteFile(db + "aaaaaaaaaaaaa.prt.tmp-AbCdEf", "new folders\r\n");
  WriteFile(db + "aaaaaaaaaaaaa.dbt", "new items\r\n");
  // The journal names both renames, though the temporary of the first is already gone. Recovery
  // has to take that one as done and still carry out the second, or new items would stay paired
  // with old folders.
  WriteFile(db + "aaaaaaaaaaaaa.swap",
            JournalText(db, {{"aaaaaaaaaaaaa.dbt.tmp-XyZxyZ", "aaaaaaaaaaaaa.dbt"},
                             {"aaaaaaaaaaaaa.prt.tmp-AbCdEf", "aaaaaaaaaaaaa.prt"}}));
  EXPECT_TRUE(SwapPending(db, "aaaaaaaaaaaaa"));
  // Leftovers of interrupted writes: a registry save, a walk nobody runs, a walk still under way,
  // and a file of somebody else's that only looks alike.
  WriteFile(db + "Databases.ini.tmp-qwerty", "half");
  WriteFile(db + "Databases.options.tmp-qwerty", "half");
  WriteFile(db + "LastRuns.txt.tmp-qwerty", "half");
  WriteFile(db + "bbbbbbbbbbbbb.dbt.tmp-123456", "half");
  WriteFile(db + "bbbbbbbbbbbbb.dbn.tmp-123456", "half");
  WriteFile(db + "ccccccccccccc.dbt.tmp-654321", "being written");
  WriteFile(db + "notes.txt.tmp-aaaaaa", "mine");
  // Holding this lock is the only difference between the c and b databases: the temporary of c
  // counts as being written and must stay, while those of b are removed.
  auto walking = DatabaseLock::TryAcquire(db, "ccccccccccccc");
  ASSERT_TRUE(walking && walking->held());

  {
    // The inner scope drops the reader's result before the registry lock is taken. The swap is
    // thus already complete through reading alone, without any registry lock.
    auto reader = LockPairForReading(db, "aaaaaaaaaaaaa");  // a reader meets the half swap first
    ASSERT_TRUE(reader);
    EXPECT_EQ(ReadFile(db + "aaaaaaaaaaaaa.dbt"), "new items\r\n");
    EXPECT_EQ(ReadFile(db + "aaaaaaaaaaaaa.prt"), "new folders\r\n");
  }
  EXPECT_FALSE(SwapPending(db, "aaaaaaaaaaaaa"));
  auto lock = RegistryLock::Acquire(db);
  ASSERT_TRUE(lock);
  std::set<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  // The whole folder is compared, so a journal left behind or a foreign file removed by mistake
  // would both show. The lock file itself remains.
  EXPECT_EQ(names,
            (std::set<std::string>{"aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt", "ccccccccccccc.dbt.tmp-654321",
                                   "notes.txt.tmp-aaaaaa", "Databases.lock"}));
}

// A journal is followed only when this program wrote it: one that came from anywhere else (an archive,
// another user, an older build) is removed and reported, and what it names stays as it is.
TEST(SharedCatalogue, AJournalThisProgramDidNotWriteIsRemovedNotFollowed) {
  const std::string kRegistry = ";Databases - NOT EDIT - v.2020\r\nthe user's rows\r\n";
  struct Case {
    const char* what;
    std::function<std::string(const std::string& db)> journal;
  } cases[] = {
      {"no token", [](const std::string&) { return std::string("x.tmp-aaaaaa\tDatabases.ini\n"); }},
      {"a guessed token",
       [](const std::string&) {
         // Has the layout of a real journal, first line included, but a token this program did not
         // make, so the layout alone must not be enough.
         return "QELSWAP1\t" + std::string(32, 'a') + "\nx.tmp-aaaaaa\tDatabases.ini\n";
       }},
      {"a temporary of another file",
       [](const std::string& db) {
         // The token is genuine here, but the source is not named after its target: a temporary of
         // the registry looks like "Databases.ini.tmp-" and six characters. The move must
         // therefore be left out.
         return JournalText(db, {{"x.tmp-aaaaaa", "Databases.ini"}});
       }},
      {"a removal of the lock",
       [](const std::string& db) { return JournalText(db, {}, {"Databases.lock"}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string db = dir.folder();
    WriteFile(db + "Databases.ini", kRegistry);
    WriteFile(db + "x.tmp-aaaaaa", "planted registry");
    WriteFile(db + "zz.swap", c.journal(db));
    std::vector<std::string> notices;
    SetCatalogueNoticeSink([&](const std::string& n) { notices.push_back(n); });
    {
      auto lock = RegistryLock::Acquire(db);
      ASSERT_TRUE(lock);
    }
    // The sink refers to `notices`, which ends with this turn of the loop, so it is taken out
    // before that.
    SetCatalogueNoticeSink(nullptr);
    EXPECT_EQ(ReadFile(db + "Databases.ini"), kRegistry);
    EXPECT_TRUE(std::filesystem::exists(db + "Databases.lock"));
    EXPECT_FALSE(std::filesystem::exists(db + "zz.swap"));
    // The first two cases are not recognised as the program's own and give one notice naming the
    // file. These two are recognised, and their forbidden step is dropped without a notice.
    if (std::string(c.what) == "a temporary of another file" ||
        std::string(c.what) == "a removal of the lock") {
      EXPECT_TRUE(notices.empty()) << "the program's own journal is followed, less what it may not do";
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_NE(notices[0].find("zz.swap"), std::string::npos) << notices[0];
    }
  }
}

// A killed `qel index` leaves the temporaries of its pair; the next run of the same database removes
// them (the tidy-up of every lock passes over a database being indexed, and that run is indexing it).
TEST(SharedCatalogue, TheNextRunOfADatabaseRemovesWhatAKilledRunOfItLeft) {
  Home h;
  ASSERT_EQ(Wait(Spawn(h.home, {"new", "--title", "One", "--include", h.tree})), 0);
  const std::string real_name = Rows(h.databases)[0].RealName;
  std::vector<std::string> leftovers;
  for (const char* ext : {".dbt", ".prt", ".dbn"}) {
    // The names have the form of real temporaries, the final name plus ".tmp-" and six characters,
    // for each of the three index files.
    leftovers.push_back(h.databases + real_name + ext + ".tmp-KiLLed");
    WriteFile(leftovers.back(), "half written");
  }
  std::ostringstream out, err;
  ASSERT_EQ(cli::QelMain({"--home", h.home, "index"}, "/nonexistent/", out, err, false), 0) << err.str();
  for (const std::string& path : leftovers) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(Rows(h.databases)[0].TotalItems, "1");
}

TEST(SharedCatalogue, NewFilesFollowTheUmask) {
  TempDir dir;
  for (mode_t mask : {022, 077, 002}) {
    mode_t old = umask(mask);
    // Each mask gets its own file names (022 is 18 in decimal, so "f18"), so the files are newly
    // created and no earlier permissions carry over.
    const std::string path = dir.folder() + "f" + std::to_string(mask);
    Status st = WriteFileAtomically(path, "x");
    IndexFileWriter w;
    Status opened = w.Open(path + ".dbt", path + ".prt");
    Status closed = w.Close();
    // The mask belongs to the whole process and a failed ASSERT leaves the function at once, so it
    // is restored before the first check; otherwise later tests would create files with it.
    umask(old);
    // A Status converts to true when it holds an error, so success is asserted as false.
    ASSERT_FALSE(st);
    ASSERT_FALSE(opened);
    ASSERT_FALSE(closed);
    for (const std::string& p : {path, path + ".dbt", path + ".prt"}) {
      struct stat s;
      ASSERT_EQ(stat(p.c_str(), &s), 0);
      // Files start from 0666 less the mask: 022 gives 0644, 077 gives 0600 and 002 gives 0664.
      EXPECT_EQ(s.st_mode & 0777, 0666 & ~mask) << p;
    }
  }
}

// Records with a line break inside a value: the dialogs and qel refuse them, and the writer still
// writes 16 lines a record whatever a row holds.
TEST(SharedCatalogue, NoValueBreaksTheRegistryStructure) {
  Home h;
  struct Case {
    std::vector<std::string> args;
  } refused[] = {
      {{"new", "--title", "Evil\nTitle", "--include", h.tree}},
      {{"new", "--title", "Tab\there", "--include", h.tree}},
      {{"new", "--title", "T", "--include", h.tree + "\n/etc"}},
      {{"new", "--title", "T", "--include", h.tree, "--exclude", "a\rb"}},
  };
  for (const auto& c : refused) {
    std::ostringstream out, err;
    std::vector<std::string> argv = {"--home", h.home};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(cli::QelMain(argv, "/nonexistent/", out, err, false), 2) << c.args[2];
    EXPECT_NE(err.str().find("control character"), std::string::npos) << err.str();
    // The refusal comes before anything is saved: after these commands the registry file does not
    // even exist.
    EXPECT_FALSE(std::filesystem::exists(h.databases + "Databases.ini"));
  }
  std::ostringstream out, err;
  ASSERT_EQ(
      cli::QelMain({"--home", h.home, "new", "--title", "Good", "--include", h.tree}, "/x/", out, err, false),
      0);
  std::ostringstream out2, err2;
  EXPECT_EQ(
      cli::QelMain({"--home", h.home, "edit", "Good", "--title", "Bad\nTitle"}, "/x/", out2, err2, false), 2);
  EXPECT_EQ(Rows(h.databases)[0].NameDatabase, "Good");

  // Fills a row directly, past the checks of the command line, to test the writer alone.
  TDatabaseEntry evil;
  evil.NameDatabase = "Evil\nTitle";
  evil.Include = "/a\r\n/b[///]";
  evil.RealName = "x\ny";
  const std::string bytes = SerializeDataBases({evil, evil});
  // Three lines of heading plus 16 for each of two records make 35 line ends. A break let through
  // from any of the three values would raise the count.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3 + 2 * 16);
  UiText texts;
  auto back = ParseDataBases(bytes, TableWords(texts));
  ASSERT_EQ(back.rows.size(), 2u);
  // The second record is checked because an extra line in the first would shift all its fields.
  // The break comes back as a question mark.
  EXPECT_EQ(back.rows[1].NameDatabase, "Evil?Title");
  EXPECT_EQ(back.rows[1].RealName, "x?y");
}

TEST(SharedCatalogue, FoldersAreMadeAbsoluteAndAMissingOneIsAllowedWithAWarning) {
  Home h;
  const char* old_home = getenv("HOME");
  // HOME points into the test's folder so that "~" has a known expansion. Like the current folder,
  // it belongs to the whole process and is put back before the results are checked.
  setenv("HOME", h.home.c_str(), 1);
  char* cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(h.tree.c_str()), 0);
  std::ostringstream out, err;
  int rc = cli::QelMain({"--home", h.home, "new", "--title", "T", "--include", ".", "../tree/./sub/..",
                         "~/gone", "C:\\Data", "--exclude", "~"},
                        "/x/", out, err, false);
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);
  if (old_home) setenv("HOME", old_home, 1);
  ASSERT_EQ(rc, 0) << err.str();
  EXPECT_EQ(err.str(),
            "qel: warning: the folder " + h.home + "gone does not exist now; it is kept all the same\n");
  auto rows = Rows(h.databases);
  ASSERT_EQ(rows.size(), 1u);
  // "." and "../tree/./sub/.." both resolve to the tree, although no sub exists there, and the
  // repeated folder is kept. The Windows path stays as typed and brings no warning.
  EXPECT_EQ(rows[0].Include, h.tree + "[///]" + h.tree + "[///]" + h.home + "gone[///]C:\\Data[///]");
  // A bare "~" becomes the home folder without the slash that HOME ended with.
  EXPECT_EQ(rows[0].Exclude, h.dir.path().string() + "[///]");
}

}  // namespace
}  // namespace quelstor
