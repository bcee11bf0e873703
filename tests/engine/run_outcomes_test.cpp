// How the last indexing of each database ended, kept beside Databases.ini for every process: what a run
// records for each ending, what another process's reader then shows, what delete takes away, and why
// a damaged outcomes file never stops anything.
#include "core/run_outcomes.h"

#include <sys/stat.h>

#include <ctime>

#include "core/pair_swap.h"
#include "core/registry.h"
#include "indexing/delete_database.h"
#include "indexing/indexing_run.h"
#include "indexing_support.h"
#include "shell/table_words.h"

namespace quelstor {
namespace {

using testing::FakeInventory;
using testing::MakeTree;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(RunOutcomesFile, ReadsBackWhatWasWrittenAndSkipsWhatIsNotWellFormed) {
  const RunOutcomes written{
      {"aaaaaaaaaaaaa", {"08", 1765800000}}, {"bbbbbbbbbbbbb", {"05", 1}}, {"c c", {"03", -5}}};
  EXPECT_EQ(ParseRunOutcomes(SerializeRunOutcomes(written)), written);

  const std::string head = std::string(kRunOutcomesHeader) + "\n";
  struct Case {
    const char* what;
    std::string text;
    RunOutcomes expected;
  } cases[] = {
      {"empty", "", {}},
      {"no header", "aaaaaaaaaaaaa\t08\t5\n", {}},
      {"another header", ";Databases - NOT EDIT - v.2020\naaaaaaaaaaaaa\t08\t5\n", {}},
      {"CR LF lines", head.substr(0, head.size() - 1) + "\r\na\t08\t5\r\n", {{"a", {"08", 5}}}},
      {"no newline at the end", head + "a\t07\t5", {{"a", {"07", 5}}}},
      {"a code no run ends with", head + "a\t01\t5\nb\t09\t5\nc\t06\t5\n", {{"c", {"06", 5}}}},
      {"a time that is no number", head + "a\t08\tnoon\nb\t08\t\nc\t08\t7\n", {{"c", {"08", 7}}}},
      {"too few or too many fields", head + "a\t08\nb\t08\t5\t6\n\nc\t08\t7\n", {{"c", {"08", 7}}}},
      {"an empty name", head + "\t08\t5\n", {}},
      {"binary junk", head + std::string("\0\xff\t\x01\t\n", 6) + "z\t03\t9\n", {{"z", {"03", 9}}}},
      {"the later line wins", head + "a\t08\t5\na\t05\t6\n", {{"a", {"05", 6}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRunOutcomes(c.text), c.expected) << c.what;

  // Names that cannot stand on a line, and codes no run ends with, are not written.
  const RunOutcomes odd{{"a\tb", {"08", 1}}, {"a\nb", {"08", 1}}, {"ok", {"01", 1}}, {"fine", {"06", 2}}};
  EXPECT_EQ(SerializeRunOutcomes(odd), head + "fine\t06\t2\n");
}

struct OutcomeFixture {
  TempDir home;
  AppFolders folders = AppFolders::FromProgramFolder(home.folder());
  FakeInventory inventory{std::vector<LogicalDisk>{{"/", "ROOT"}}};
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  std::vector<TDatabaseEntry> rows;

  void Add(const std::string& real_name, const std::string& folder, const std::string& id = "<ROOT>") {
    TDatabaseEntry e;
    e.Checked = true;
    e.Number = std::to_string(rows.size() + 1);
    e.NameDatabase = "db " + real_name;
    e.Include = folder + std::string(kFieldSep);
    e.RealName = real_name;
    e.ID = id;
    e.TotalItems = e.SizeDatabase = "0";
    e.LastUpdate = "1000";
    e.Every = "1";
    e.TimeEvery = "2";
    SetStatus(e, status_code::kQueued, words);
    rows.push_back(e);
  }
  IndexRunReport Run(const IndexRunOptions& options = {}, const IndexRunHooks& hooks = {}) {
    EXPECT_FALSE(WriteDataBases(folders.databases, rows));
    IndexingRun run(folders, inventory, words);
    return run.Run(rows, options, hooks);
  }
  // The rows as another process shows them: the registry read afresh, with the outcomes.
  std::vector<TDatabaseEntry> Shown() const {
    auto load = ReadDataBases(folders.databases, words);
    EXPECT_TRUE(load);
    if (!load) return {};
    ApplyRunOutcomes(load->rows, ReadRunOutcomes(folders.databases), words);
    return load->rows;
  }
};

// Every ending a run records reaches a reader that shares nothing with the run but the folder.
TEST(RunOutcomes, EveryEndingIsKeptWithItsEndAndShownByAnotherReader) {
  OutcomeFixture f;
  const std::string tree = f.home.folder() + "tree";
  MakeTree(tree, {"a.txt", "sub/b.txt"});
  f.Add("aaaaaaaaaaaaa", tree);                 // completed
  f.Add("bbbbbbbbbbbbb", tree, "<ELSEWHERE>");  // on a disk mounted elsewhere
  f.inventory.disks.push_back({"/media/x", "ELSEWHERE"});
  f.Add("ccccccccccccc", tree + "/gone");  // folder missing
  f.Add("ddddddddddddd", tree);            // not due: never run
  f.rows[3].Checked = false;
  const int64_t before = std::time(nullptr);
  f.Run();
  const int64_t after = std::time(nullptr);

  const RunOutcomes kept = ReadRunOutcomes(f.folders.databases);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.at("aaaaaaaaaaaaa").code, "08");
  EXPECT_EQ(kept.at("bbbbbbbbbbbbb").code, "05");
  EXPECT_EQ(kept.at("ccccccccccccc").code, "06");
  for (const auto& [name, outcome] : kept) {
    EXPECT_GE(outcome.end, before) << name << ": the end is a real instant";
    EXPECT_LE(outcome.end, after) << name;
  }
  const auto shown = f.Shown();
  ASSERT_EQ(shown.size(), 4u);
  const char* words[] = {"Completed", "Error: Different Disk", "Error: Path not Found", ""};
  const char* codes[] = {"08", "05", "06", ""};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(shown[i].Status, words[i]) << i;
    EXPECT_EQ(shown[i].TypeStatus, codes[i]) << i;
  }

  // A scheduled run, then a stop: each replaces the outcome of its own database only.
  f.rows[0].SheduledRun = "True";
  f.Run({.scheduled = true, .only_rows = {}});
  EXPECT_EQ(ReadRunOutcomes(f.folders.databases).at("aaaaaaaaaaaaa").code, "07");
  EXPECT_EQ(f.Shown()[0].Status, "Scheduled Completed");
  f.rows[0].SheduledRun = "False";
  IndexRunHooks hooks;
  int pumps = 0;
  hooks.pump = [&] { ++pumps; };
  hooks.stop_requested = [&] { return pumps >= 2; };  // after the first folder of the walk
  f.Run({.only_rows = {0}}, hooks);
  EXPECT_EQ(f.rows[0].TypeStatus, "03");
  const RunOutcomes now = ReadRunOutcomes(f.folders.databases);
  EXPECT_EQ(now.at("aaaaaaaaaaaaa").code, "03");
  EXPECT_EQ(now.at("bbbbbbbbbbbbb"), kept.at("bbbbbbbbbbbbb"));
  EXPECT_EQ(f.Shown()[0].Status, "Stopped");
}

// Outcomes of databases the registry does not hold are nobody's: not shown, dropped at the next write.
TEST(RunOutcomes, AnOutcomeOfAnUnknownDatabaseIsIgnoredAndDropped) {
  OutcomeFixture f;
  const std::string tree = f.home.folder() + "tree";
  MakeTree(tree, {"a.txt"});
  f.Add("aaaaaaaaaaaaa", tree);
  ASSERT_FALSE(WriteDataBases(f.folders.databases, f.rows));
  WriteFile(f.folders.databases + std::string(kRunOutcomesFileName),
            std::string(kRunOutcomesHeader) + "\nzzzzzzzzzzzzz\t05\t1\n");
  auto shown = f.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Status, "Queued") << "a checked database without a run on record";
  f.Run();
  const RunOutcomes kept = ReadRunOutcomes(f.folders.databases);
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept.contains("aaaaaaaaaaaaa"));
}

// A damaged or foreign outcomes file means no outcomes; it never stops a run, and a run never stalls
// on what sits in its place.
TEST(RunOutcomes, ADamagedFileIsNoOutcomesAndStopsNothing) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
  } cases[] = {
      {"garbage", [](const std::string& p) { WriteFile(p, "\x01\x02 not ours\n"); }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a dangling link", [](const std::string& p) { std::filesystem::create_symlink("/nonexistent", p); }},
  };
  for (const Case& c : cases) {
    OutcomeFixture f;
    const std::string tree = f.home.folder() + "tree";
    MakeTree(tree, {"a.txt", "b.txt"});
    f.Add("aaaaaaaaaaaaa", tree);
    std::filesystem::create_directories(f.folders.databases);
    const std::string path = f.folders.databases + std::string(kRunOutcomesFileName);
    c.make(path);
    EXPECT_TRUE(ReadRunOutcomes(f.folders.databases).empty()) << c.what;
    auto report = f.Run();
    ASSERT_EQ(report.databases.size(), 1u) << c.what;
    EXPECT_FALSE(report.databases[0].error) << c.what;
    EXPECT_TRUE(report.registry_errors.empty()) << c.what;
    EXPECT_EQ(f.rows[0].TypeStatus, "08") << c.what;
    auto load = ReadDataBases(f.folders.databases, f.words);
    ASSERT_TRUE(load) << c.what;
    EXPECT_EQ(load->rows[0].TotalItems, "2") << c.what << ": the index and its counts landed";
    EXPECT_TRUE(std::filesystem::exists(f.folders.databases + "aaaaaaaaaaaaa.dbt")) << c.what;
    EXPECT_FALSE(SwapPending(f.folders.databases, "aaaaaaaaaaaaa")) << c.what;
    const auto shown = f.Shown();
    ASSERT_EQ(shown.size(), 1u);
    // Garbage is replaced by a good file; what is not a regular file is left alone.
    EXPECT_EQ(shown[0].Status, std::string(c.what) == "garbage" ? "Completed" : "Queued") << c.what;
  }
}

TEST(RunOutcomes, DeleteTakesTheOutcomeWithItsDatabase) {
  OutcomeFixture f;
  const std::string tree = f.home.folder() + "tree";
  MakeTree(tree, {"a.txt"});
  f.Add("aaaaaaaaaaaaa", tree);
  f.Add("bbbbbbbbbbbbb", tree);
  f.Run();
  ASSERT_EQ(ReadRunOutcomes(f.folders.databases).size(), 2u);
  auto pick = [](const char* name) {
    return [name](const std::vector<TDatabaseEntry>& rows) { return FindByRealName(rows, name, 0); };
  };
  ASSERT_TRUE(DeleteDatabase(f.folders.databases, f.words, pick("aaaaaaaaaaaaa")));
  const RunOutcomes left = ReadRunOutcomes(f.folders.databases);
  EXPECT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.contains("bbbbbbbbbbbbb"));
  ASSERT_TRUE(DeleteDatabase(f.folders.databases, f.words, pick("bbbbbbbbbbbbb")));
  EXPECT_FALSE(std::filesystem::exists(f.folders.databases + std::string(kRunOutcomesFileName)))
      << "the last database takes the file with it";
  for (auto& e : std::filesystem::directory_iterator(f.folders.databases))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace quelstor
