// Side files beside the index pair and the content hashes kept in one: a side file is used only with
// the pair it was made for, damage is caught, a re-index reads only what changed, unreadable files are
// marked, a Stop keeps what was hashed, the option and Delete remove the file, and a kill at any step
// of the swap leaves pair and side file matching.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "core/database_options_file.h"
#include "core/registry.h"
#include "indexing/content_hashes.h"
#include "indexing/delete_database.h"
#include "indexing/indexing_run.h"
#include "indexing/side_files.h"
#include "indexing_support.h"
#include "shell/table_words.h"

namespace quelstor {
namespace {

using testing::FakeInventory;
using testing::MakeTree;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

const std::string kHeader = ";Databases - NOT EDIT - v.2020\r\n";

// A pair written by hand in `folder` under `name`, each file replaced by a rename as every writer of
// the catalogue does.
void WritePair(const std::string& folder, const std::string& name, const std::string& items,
               const std::string& folders) {
  WriteFile(folder + "new.tmp", kHeader + items);
  fs::rename(folder + "new.tmp", folder + name + ".dbt");
  WriteFile(folder + "new.tmp", folders);
  fs::rename(folder + "new.tmp", folder + name + ".prt");
}

// A side file of kind "test" for the pair `name` in `folder`, with these blobs by ordinal.
std::string WriteSide(const std::string& folder, const std::string& name,
                      const std::map<uint32_t, std::string>& blobs) {
  PairView pair;
  EXPECT_FALSE(pair.Open(folder + name + ".dbt", folder + name + ".prt"));
  SideFileWriter w;
  const std::string path = folder + name + ".dbx";
  EXPECT_FALSE(w.Open(path, "test", pair));
  for (const auto& [ordinal, blob] : blobs) w.Add(ordinal, blob);
  auto tmp = w.Finish();
  EXPECT_TRUE(tmp) << (tmp ? "" : tmp.error().message);
  if (tmp) EXPECT_FALSE(RenameTemporary(*tmp));
  return path;
}

bool OpensFor(const std::string& folder, const std::string& name, const std::string& side,
              std::string_view kind = "test") {
  SideFileReader r;
  return r.Open(side, kind, folder + name + ".dbt", folder + name + ".prt");
}

TEST(SideFile, BlobsComeBackByOrdinalAndDamageIsCaught) {
  TempDir dir;
  const std::string db = dir.folder();
  WritePair(db, "p",
            "0[///]a[///]a[///]1[///]2\r\n0[///]b[///]f[///]0[///]2\r\n0[///]c[///]a[///]5[///]2\r\n",
            "0[///]/r/\r\n");
  const std::string side = WriteSide(db, "p", {{0, "first"}, {2, std::string(3000, 'z')}});
  SideFileReader r;
  ASSERT_TRUE(r.Open(side, "test", db + "p.dbt", db + "p.prt"));
  EXPECT_EQ(r.record_count(), 3u);
  EXPECT_EQ(r.Find(0), std::optional<std::string_view>("first"));
  EXPECT_FALSE(r.Find(1)) << "a record without a blob has none";
  EXPECT_EQ(r.Find(2)->size(), 3000u);
  EXPECT_FALSE(r.Find(3));
  EXPECT_FALSE(OpensFor(db, "p", side, "other")) << "another kind of side file";

  // Each damage, alone, on a copy of the good file.
  const std::string good = ReadFile(side);
  const size_t index_at = good.size() - 2 * SideFileWriter::kIndexEntrySize;
  struct Damage {
    const char* what;
    size_t at;
    bool opens;          // the header and index still check out
    bool first_blob_ok;  // blob 0 ("first", at offset 128) still reads
  } damages[] = {
      {"magic", 0, false, false},        {"record count", 16, false, false},
      {"fingerprint", 48, false, false}, {"index entry", index_at + 1, false, false},
      {"blob byte", 130, true, false},   {"other blob", 140, true, true},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bad = good;
    bad[d.at] = static_cast<char>(bad[d.at] ^ 0x5A);
    WriteFile(side, bad);
    SideFileReader b;
    ASSERT_EQ(b.Open(side, "test", db + "p.dbt", db + "p.prt"), d.opens);
    if (d.opens) EXPECT_EQ(b.Find(0).has_value(), d.first_blob_ok);
  }
  for (size_t cut : {size_t{0}, size_t{100}, good.size() - 1}) {
    WriteFile(side, good.substr(0, cut));
    EXPECT_FALSE(OpensFor(db, "p", side)) << "cut to " << cut;
  }
}

TEST(SideFile, UsedOnlyBesideThePairItWasMadeFor) {
  TempDir dir;
  const std::string db = dir.folder();
  const std::string items = "0[///]a.jpg[///]a[///]10[///]2\r\n";
  WritePair(db, "p", items, "0[///]/r/\r\n");
  const std::string side = WriteSide(db, "p", {{0, "blob"}});
  ASSERT_TRUE(OpensFor(db, "p", side));
  // The same pair copied (new inode and time, as after an export and import): the fingerprint holds.
  const std::string dbt = db + "p.dbt", moved = db + "q.dbt";
  fs::copy_file(dbt, moved);
  fs::rename(moved, dbt);
  EXPECT_TRUE(OpensFor(db, "p", side)) << "same bytes, other file";
  struct Case {
    const char* what;
    std::string items, folders;
  } others[] = {
      {"another item, same length", "0[///]b.jpg[///]a[///]10[///]2\r\n", "0[///]/r/\r\n"},
      {"another folder path, same length", items, "0[///]/s/\r\n"},
      {"one more record", items + "0[///]c[///]a[///]1[///]2\r\n", "0[///]/r/\r\n"},
  };
  for (const auto& c : others) {
    SCOPED_TRACE(c.what);
    WritePair(db, "p", c.items, c.folders);
    EXPECT_FALSE(OpensFor(db, "p", side));
  }
  fs::remove(db + "p.prt");
  EXPECT_FALSE(OpensFor(db, "p", side)) << "no pair at all";
}

// What the old side file held is found by path whatever order the new pair asks in: in the old
// order (the cheap path), skipping ahead, going back, asking for a path that is not there; a path the
// damaged old pair holds twice is never a basis for reuse.
TEST(SideFile, OldEntriesAreFoundByPathInAnyOrder) {
  TempDir dir;
  const std::string db = dir.folder();
  WritePair(db, "p",
            "0[///]a[///]a[///]1[///]2\r\n0[///]b[///]a[///]1[///]2\r\n1[///]c[///]a[///]1[///]2\r\n"
            "1[///]d[///]a[///]1[///]2\r\n1[///]d[///]a[///]1[///]2\r\n1[///]e[///]a[///]1[///]2\r\n",
            "0[///]/r/\r\n1[///]/r/s/\r\n");
  const std::string side = WriteSide(db, "p", {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D1"}, {4, "D2"}, {5, "E"}});
  PairView pair;
  ASSERT_FALSE(pair.Open(db + "p.dbt", db + "p.prt"));
  struct Ask {
    const char* folder;
    const char* name;
    const char* blob;  // null: none
  };
  const std::vector<std::vector<Ask>> orders = {
      {{"/r/", "a", "A"}, {"/r/", "b", "B"}, {"/r/s/", "c", "C"}, {"/r/s/", "e", "E"}},
      {{"/r/s/", "c", "C"}, {"/r/", "a", "A"}, {"/r/", "b", "B"}, {"/r/s/", "e", "E"}},
      {{"/r/", "a", "A"}, {"/r/s/", "a", nullptr}, {"/r/", "b", "B"}, {"/r/", "c", nullptr}},
      {{"/r/s/", "d", nullptr}, {"/r/s/", "e", "E"}, {"/r/s/", "d", nullptr}, {"/r/", "a", "A"}},
  };
  for (size_t k = 0; k < orders.size(); ++k) {
    SCOPED_TRACE("order " + std::to_string(k));
    OldSideEntries old;
    old.Load(&pair, side, "test");
    EXPECT_EQ(old.size(), 6u);
    for (const Ask& a : orders[k]) {
      SCOPED_TRACE(std::string(a.folder) + a.name);
      const auto found = old.Find(a.folder, a.name);
      if (a.blob)
        EXPECT_EQ(found, std::optional<std::string_view>(a.blob));
      else
        EXPECT_FALSE(found);
    }
  }
  OldSideEntries none;
  none.Load(&pair, side, "other");
  EXPECT_FALSE(none.Find("/r/", "a")) << "a side file of another kind gives nothing";
}

TEST(SideFile, WriterRefusesEntriesOutOfOrder) {
  TempDir dir;
  const std::string db = dir.folder();
  WritePair(db, "p", "0[///]a[///]a[///]1[///]2\r\n0[///]b[///]a[///]1[///]2\r\n", "0[///]/r/\r\n");
  PairView pair;
  ASSERT_FALSE(pair.Open(db + "p.dbt", db + "p.prt"));
  for (std::vector<uint32_t> order : {std::vector<uint32_t>{1, 0}, {0, 0}, {2}}) {
    SideFileWriter w;
    ASSERT_FALSE(w.Open(db + "p.dbx", "test", pair));
    for (uint32_t o : order) w.Add(o, "x");
    EXPECT_FALSE(w.Finish()) << order.size() << " entries from " << order[0];
  }
  for (auto& e : fs::directory_iterator(db))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// ---- Content hashes through the indexing run

ContentHash HashOf(const std::string& bytes) {
  const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
  return {h.high64, h.low64};
}

struct HashFixture {
  TempDir home;
  AppFolders folders = AppFolders::FromProgramFolder(home.folder());
  FakeInventory inventory;
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  std::vector<TDatabaseEntry> rows;
  std::string tree = home.folder() + "tree";
  const std::string name = "hashed";

  HashFixture() {
    fs::create_directories(tree);
    TDatabaseEntry e;
    e.Checked = true;
    e.Number = "1";
    e.NameDatabase = "Hashed";
    e.Include = tree + std::string(kFieldSep);
    e.RealName = name;
    e.ID = "<null>";
    e.Every = "1";
    e.TimeEvery = "2";
    rows.push_back(e);
    EXPECT_FALSE(WriteDataBases(folders.databases, rows));
    SetHashes(true);
  }
  void SetHashes(bool on) {
    DatabaseOptionsTable t = DatabaseOptionsTable::Parse(ReadFile(OptionsFilePath(folders.databases)));
    DatabaseSwitches s = t.Get(name);
    s.hashes = on;
    t.Set(name, s);
    WriteFile(OptionsFilePath(folders.databases), t.Serialize());
  }
  IndexRunReport Run(const IndexRunHooks& hooks = {}) {
    IndexingRun run(folders, inventory, words);
    auto report = run.Run(rows, {}, hooks);
    EXPECT_EQ(report.databases.size(), 1u);
    if (!report.databases.empty()) {
      EXPECT_FALSE(report.databases[0].error);
      EXPECT_TRUE(report.databases[0].side_errors.empty());
    }
    return report;
  }
  std::string HashPath() const { return SideFilePath(folders.databases, name, kHashFileExt); }
  // Every entry of the side file by the path of its record.
  std::map<std::string, FileHashEntry> Entries() const {
    std::map<std::string, FileHashEntry> out;
    PairView pair;
    EXPECT_FALSE(pair.Open(ItemFilePath(folders.databases, name), FolderFilePath(folders.databases, name)));
    SideFileReader r;
    if (!r.Open(HashPath(), kHashFileKind, pair)) {
      ADD_FAILURE() << "no hash file that belongs to the pair";
      return out;
    }
    pair.ForEach([&](const PairRecord& rec) {
      if (auto blob = r.Find(rec.ordinal)) {
        auto e = ParseHashBlob(*blob);
        EXPECT_TRUE(e);
        if (e) out[std::string(rec.folder) + std::string(rec.name)] = *e;
      }
      return true;
    });
    return out;
  }
  std::string File(const std::string& rel, const std::string& content) {
    const std::string p = tree + "/" + rel;
    fs::create_directories(fs::path(p).parent_path());
    WriteFile(p, content);
    return p;
  }
};

TEST(ContentHashes, EveryFileHashedFoldersAndLinksLeftOut) {
  HashFixture f;
  const std::string a = f.File("a.bin", "same bytes"), b = f.File("sub/b.bin", "same bytes");
  const std::string c = f.File("sub/c.bin", std::string(3 << 20, 'q') + "tail");  // several reads
  const std::string e = f.File("empty", "");
  fs::create_symlink(a, f.tree + "/link");
  f.Run();
  auto entries = f.Entries();
  EXPECT_EQ(entries.size(), 4u) << "no entry for the folder and the link";
  for (const std::string& p : {a, b, c, e}) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(entries.count(p));
    const FileHashEntry& h = entries[p];
    EXPECT_EQ(h.state, FileHashEntry::State::kHashed);
    EXPECT_EQ(h.hash, HashOf(ReadFile(p)));
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(h.size, static_cast<uint64_t>(st.st_size));
    EXPECT_EQ(h.inode, st.st_ino);
    EXPECT_EQ(h.mtime_ns, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
  }
  EXPECT_EQ(entries[a].hash, entries[b].hash);
  EXPECT_NE(entries[a].hash, entries[c].hash);
}

TEST(ContentHashes, ReindexReadsOnlyWhatChanged) {
  HashFixture f;
  const std::string keep = f.File("keep.bin", std::string(100000, 'k'));
  const std::string edit = f.File("edit.bin", std::string(70000, 'e'));
  const std::string swap = f.File("swap.bin", std::string(50000, 's'));
  f.Run();
  const auto first = f.Entries();

  // Unchanged: not one byte read, the same entries.
  uint64_t before = HashedBytesRead();
  f.Run();
  EXPECT_EQ(HashedBytesRead() - before, 0u);
  EXPECT_EQ(f.Entries(), first);

  // Same size, new contents and time; another replaced by a new file of the same size and time (a new
  // inode): both read again, the third not.
  WriteFile(edit, std::string(70000, 'E'));
  struct stat st;
  ASSERT_EQ(::stat(swap.c_str(), &st), 0);
  const std::string copy = swap + ".new";
  WriteFile(copy, std::string(50000, 'S'));
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  fs::rename(copy, swap);
  before = HashedBytesRead();
  f.Run();
  EXPECT_EQ(HashedBytesRead() - before, 70000u + 50000u);
  const auto second = f.Entries();
  EXPECT_EQ(second.at(keep), first.at(keep));
  EXPECT_EQ(second.at(edit).hash, HashOf(std::string(70000, 'E')));
  EXPECT_EQ(second.at(swap).hash, HashOf(std::string(50000, 'S')));
}

TEST(ContentHashes, UnreadableFilesAreMarkedPermissions) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  HashFixture f;
  const std::string locked = f.File("locked.bin", "secret");
  const std::string open = f.File("open.bin", "public");
  ::chmod(locked.c_str(), 0);
  f.Run();
  auto entries = f.Entries();
  ASSERT_TRUE(entries.count(locked));
  EXPECT_EQ(entries[locked].state, FileHashEntry::State::kUnreadable);
  EXPECT_EQ(entries[locked].error, EACCES);
  EXPECT_EQ(entries[open].state, FileHashEntry::State::kHashed);
  // Readable again: the next run reads it, whatever its time says.
  ::chmod(locked.c_str(), 0644);
  f.Run();
  entries = f.Entries();
  EXPECT_EQ(entries[locked].state, FileHashEntry::State::kHashed);
  EXPECT_EQ(entries[locked].hash, HashOf("secret"));
}

TEST(ContentHashes, StopDuringHashingKeepsThePairAndWhatWasHashed) {
  HashFixture f;
  // More files than the pass hands out at once: the Stop is seen between the first group and the next.
  const int kFiles = 1300;
  for (int i = 0; i < kFiles; ++i) f.File("f" + std::to_string(i), std::string(100, static_cast<char>(i)));
  const uint64_t start = HashedFilesRead();
  IndexRunHooks hooks;
  hooks.stop_requested = [&] { return HashedFilesRead() > start; };
  auto report = f.Run(hooks);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(f.rows[0].TypeStatus, "03");
  const auto partial = f.Entries();  // the side file belongs to the pair that went in
  EXPECT_EQ(testing::ReadIndex(f.folders.databases, f.name).items.size(), static_cast<size_t>(kFiles));
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), static_cast<size_t>(kFiles));
  // The next run reads only what the stopped one did not.
  const uint64_t before = HashedBytesRead();
  f.Run();
  EXPECT_EQ(HashedBytesRead() - before, 100u * (kFiles - partial.size()));
  EXPECT_EQ(f.Entries().size(), static_cast<size_t>(kFiles));
}

TEST(ContentHashes, OptionOffAndDeleteRemoveTheFile) {
  HashFixture f;
  f.File("a", "x");
  f.Run();
  ASSERT_TRUE(fs::exists(f.HashPath()));
  f.SetHashes(false);
  f.Run();
  EXPECT_FALSE(fs::exists(f.HashPath())) << "the option turned off";
  f.SetHashes(true);
  f.Run();
  ASSERT_TRUE(fs::exists(f.HashPath()));
  auto gone = DeleteDatabase(f.folders.databases, f.words,
                             [](const std::vector<TDatabaseEntry>&) -> Result<size_t> { return size_t{0}; });
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->files_left.empty());
  EXPECT_FALSE(fs::exists(f.HashPath())) << "deleted with its database";
}

TEST(ContentHashes, AHashFileOfAnotherPairIsNotUsed) {
  HashFixture f;
  const std::string a = f.File("a", std::string(4000, 'a'));
  f.Run();
  const std::string old_side = ReadFile(f.HashPath());
  f.File("b", std::string(5000, 'b'));
  f.Run();
  // The hash file of the first pair put back beside the second (a restore from a backup, an older
  // program): neither a reader nor the next run takes anything from it.
  WriteFile(f.HashPath(), old_side);
  DatabaseHashes hashes;
  EXPECT_FALSE(hashes.Open(f.folders.databases, f.name));
  const uint64_t before = HashedBytesRead();
  f.Run();
  EXPECT_EQ(HashedBytesRead() - before, 4000u + 5000u) << "nothing reused from a file of another pair";
  EXPECT_TRUE(hashes.Open(f.folders.databases, f.name));
}

// A kill at each rename and unlink of `qel index` (strace injects SIGKILL at the n-th call, n = 1, 2, ...
// until a run ends by itself): once the next writer has finished the swap, the hash file present
// belongs to the pair present and holds the hash of every file in it.
TEST(ContentHashes, KillDuringTheSwapLeavesPairAndSideFileMatching) {
  if (::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string qel = std::string(QUELSTOR_BIN_DIR) + "/qel";
  int kills = 0;
  for (const char* call : {"rename", "renameat2", "unlink", "unlinkat"}) {
    for (int n = 1; n <= 60; ++n) {
      SCOPED_TRACE(std::string("killed at ") + call + " #" + std::to_string(n));
      HashFixture f;
      f.File("one", "1111");
      f.Run();
      f.File("two", "22");
      const std::string home = " --home " + f.home.folder();
      const std::string cmd = std::string("strace -f -qq -o /dev/null -e trace=") + call +
                              " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n) + " " + qel +
                              home + " index Hashed >/dev/null 2>&1";
      const int status = ::system(cmd.c_str());
      const bool killed = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) >= 128);
      // A registry write takes the lock exclusively and so finishes an interrupted swap.
      ASSERT_EQ(
          ::system((qel + home + " new --title Probe --include " + f.tree + " >/dev/null 2>&1").c_str()), 0);
      const auto entries = f.Entries();
      const auto items = testing::ReadIndex(f.folders.databases, f.name).items;
      EXPECT_EQ(entries.size(), items.size()) << "every file of the pair present has its hash";
      for (const auto& [path, e] : entries) EXPECT_EQ(e.hash, HashOf(ReadFile(path))) << path;
      if (!killed) break;  // fewer such calls than n: the next system call
      ++kills;
    }
  }
  EXPECT_GT(kills, 0) << "strace did not inject";
}

}  // namespace
}  // namespace quelstor
