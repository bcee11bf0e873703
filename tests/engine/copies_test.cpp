// Copies across databases: the rule for one pair, and what FindCopiesOf, FindUnique and
// FindDuplicateGroups make of it over hand-written index files; then qel copies / unique / duplicates.
#include "copies/copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "copies/catalogue_entries.h"
#include "core/registry.h"
#include "core/text_util.h"
#include "format/index_format.h"
#include "indexing/content_hashes.h"
#include "indexing/side_files.h"
#include "qel_support.h"
#include "test_support.h"

namespace quelstor {
namespace {

// The RealName the tests give a database: its title in lower case, padded to 13 letters.
std::string RealNameOf(const std::string& title) {
  return AsciiLower(title) + std::string(13 - std::min<size_t>(12, title.size()), 'x');
}

struct File {
  std::string path;  // folder path and name; a folder entry ends with "/"
  int64_t size = 0;
  int64_t modified = 1600000000;
  char type = 'a';     // for entries not ending in "/"
  uint64_t bytes = 0;  // not 0: the database records content hashes, and this file's is made of it
};

// Writes the index files of one database (entries grouped by folder, in the order given) through the
// program's own line writer, and returns its registry row.
TDatabaseEntry WriteDatabase(const testing::TempDir& home, const std::string& title,
                             const std::vector<File>& files) {
  std::vector<std::string> folders;
  std::map<std::string, std::vector<const File*>> by_folder;
  for (const File& f : files) {
    const std::string p = f.path.back() == '/' ? f.path.substr(0, f.path.size() - 1) : f.path;
    const std::string folder = p.substr(0, p.rfind('/') + 1);
    if (!by_folder.count(folder)) folders.push_back(folder);
    by_folder[folder].push_back(&f);
  }
  std::string items(kItemFileHeader), prt;
  items += kIndexLineEnd;
  std::map<uint32_t, uint64_t> hashed;  // item ordinal, the file's bytes
  uint32_t ordinal = 0;
  for (size_t k = 0; k < folders.size(); ++k) {
    AppendFolderLine(prt, static_cast<int32_t>(k), folders[k]);
    for (const File* f : by_folder[folders[k]]) {
      if (f->bytes != 0) hashed[ordinal] = f->bytes;
      ++ordinal;
      const bool folder = f->path.back() == '/';
      const std::string p = folder ? f->path.substr(0, f->path.size() - 1) : f->path;
      AppendItemLine(items, static_cast<int32_t>(k), p.substr(p.rfind('/') + 1), folder ? 'f' : f->type,
                     folder ? 0 : f->size, f->modified);
    }
  }
  TDatabaseEntry e;
  e.NameDatabase = title;
  e.RealName = RealNameOf(title);
  e.TotalItems = std::to_string(files.size());
  const std::string databases = home.folder() + "databases/";
  testing::WriteFile(ItemFilePath(databases, e.RealName), items);
  testing::WriteFile(FolderFilePath(databases, e.RealName), prt);
  if (!hashed.empty()) {
    // The hash file as a run writes it, each file's hash standing for its bytes.
    PairView pair;
    EXPECT_FALSE(pair.Open(ItemFilePath(databases, e.RealName), FolderFilePath(databases, e.RealName)));
    SideFileWriter w;
    EXPECT_FALSE(w.Open(SideFilePath(databases, e.RealName, kHashFileExt), kHashFileKind, pair));
    for (const auto& [at, bytes] : hashed) {
      const File* f = nullptr;
      uint32_t n = 0;
      for (size_t k = 0; k < folders.size() && !f; ++k)
        for (const File* g : by_folder[folders[k]])
          if (n++ == at) f = g;
      w.Add(at,
            HashBlob(
                {FileHashEntry::State::kHashed, static_cast<uint64_t>(f->size), 0, 1, {bytes, ~bytes}, 0}));
    }
    auto tmp = w.Finish();
    EXPECT_TRUE(tmp);
    if (tmp) EXPECT_FALSE(RenameTemporary(*tmp));
  }
  return e;
}

// A program folder holding the databases given, registered in this order.
void WriteCatalogue(const testing::TempDir& home,
                    const std::vector<std::pair<std::string, std::vector<File>>>& dbs) {
  std::vector<TDatabaseEntry> rows;
  for (const auto& [title, files] : dbs) rows.push_back(WriteDatabase(home, title, files));
  ASSERT_FALSE(WriteDataBases(home.folder() + "databases/", rows).has_value());
}

std::vector<CatalogueDatabase> Databases(const std::vector<std::string>& titles) {
  std::vector<CatalogueDatabase> out;
  for (const auto& t : titles) out.push_back({RealNameOf(t), t});
  return out;
}

std::string PathOf(const CatalogueEntries& e, size_t i) {
  return e.database(e.DatabaseOf(i)).title + ":" + std::string(e.FolderOf(i)) + std::string(e.NameOf(i));
}

std::vector<std::string> Paths(const CatalogueEntries& e, const std::vector<uint32_t>& indices) {
  std::vector<std::string> out;
  for (uint32_t i : indices) out.push_back(PathOf(e, i));
  return out;
}

// Each pair: one file on the disk "Left", one on "Right"; whether they are copies. Every operation
// must agree with the pair's answer.
TEST(Copies, TableOfPairs) {
  const int64_t t = 1600000000;
  const struct {
    const char* what;
    File left, right;
    bool copies;
  } cases[] = {
      {"same name, size and time", {"/l/a.jpg", 10, t}, {"/r/x/a.jpg", 10, t}, true},
      {"same name, other size", {"/l/a.jpg", 10, t}, {"/r/a.jpg", 11, t}, false},
      {"same size, other name", {"/l/a.jpg", 10, t}, {"/r/b.jpg", 10, t}, false},
      {"FAT step: 1 s later", {"/l/a.jpg", 10, t}, {"/r/a.jpg", 10, t + 1}, true},
      {"FAT step: 2 s later", {"/l/a.jpg", 10, t}, {"/r/a.jpg", 10, t + 2}, true},
      {"FAT step: 2 s earlier", {"/l/a.jpg", 10, t}, {"/r/a.jpg", 10, t - 2}, true},
      {"3 s later", {"/l/a.jpg", 10, t}, {"/r/a.jpg", 10, t + 3}, false},
      {"3 s earlier", {"/l/a.jpg", 10, t}, {"/r/a.jpg", 10, t - 3}, false},
      {"before 1970, 1 s apart", {"/l/a.jpg", 10, -5}, {"/r/a.jpg", 10, -4}, true},
      {"times at both ends of the range", {"/l/a.jpg", 10, INT64_MIN}, {"/r/a.jpg", 10, INT64_MAX}, false},
      {"case twins on a case-sensitive disk", {"/l/Photo.JPG", 10, t}, {"/r/photo.jpg", 10, t}, false},
      {"name differs by a trailing blank", {"/l/a.jpg", 10, t}, {"/r/a.jpg ", 10, t}, false},
      {"empty files", {"/l/empty.txt", 0, t}, {"/r/empty.txt", 0, t}, true},
      {"a file that is a link, and a file", {"/l/a.lnk", 7, t, 'A'}, {"/r/a.lnk", 7, t}, true},
      {"folders of one name", {"/l/photos/", 0, t}, {"/r/photos/", 0, t}, false},
      {"a folder and an empty file of its name", {"/l/photos/", 0, t}, {"/r/photos", 0, t}, false},
      // With content hashes on both sides the bytes decide, names and times aside.
      {"hashes: same bytes, other name",
       {"/l/a.jpg", 10, t, 'a', 7},
       {"/r/renamed.jpg", 10, t, 'a', 7},
       true},
      {"hashes: same bytes, a year apart",
       {"/l/a.jpg", 10, t, 'a', 7},
       {"/r/a.jpg", 10, t + 31536000, 'a', 7},
       true},
      {"hashes: same name, size and time, other bytes",
       {"/l/a.jpg", 10, t, 'a', 7},
       {"/r/a.jpg", 10, t, 'a', 8},
       false},
      {"hashes: empty files of other names", {"/l/e1", 0, t, 'a', 5}, {"/r/e2", 0, t, 'a', 5}, true},
      {"one side hashed: same name, size and time", {"/l/a.jpg", 10, t, 'a', 7}, {"/r/a.jpg", 10, t}, true},
      {"one side hashed: same size, other name", {"/l/a.jpg", 10, t, 'a', 7}, {"/r/b.jpg", 10, t}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir home;
    WriteCatalogue(home, {{"Left", {c.left}}, {"Right", {c.right}}});
    CatalogueEntries entries;
    entries.Load(home.folder() + "databases/", Databases({"Left", "Right"}));
    ASSERT_TRUE(entries.failures().empty()) << entries.failures()[0].message;
    const bool folders = c.left.path.back() == '/';
    const bool right_folder = c.right.path.back() == '/';
    ASSERT_EQ(entries.size(), (folders ? 0u : 1u) + (right_folder ? 0u : 1u)) << "folders are not kept";
    if (entries.size() < 2) {
      EXPECT_FALSE(c.copies);
      EXPECT_TRUE(FindDuplicateGroups(entries).groups.empty());
      continue;
    }
    EXPECT_EQ(AreCopies(KeyOf(entries, 0), KeyOf(entries, 1)), c.copies);
    EXPECT_EQ(AreCopies(KeyOf(entries, 1), KeyOf(entries, 0)), c.copies);
    const std::vector<uint32_t> both = {0, 1}, alone = {0};
    EXPECT_EQ(FindCopiesOf(entries, KeyOf(entries, 0)), c.copies ? both : alone);
    const UniqueFiles unique = FindUnique(entries, {true, false}, {false, true});
    EXPECT_EQ(unique.entries, c.copies ? std::vector<uint32_t>{} : alone);
    EXPECT_EQ(unique.total_size, c.copies ? 0u : static_cast<uint64_t>(c.left.size));
    const CopyGroups groups = FindDuplicateGroups(entries);
    ASSERT_EQ(groups.groups.size(), c.copies ? 1u : 0u);
    if (c.copies) {
      EXPECT_EQ(groups.members, both);
    }
  }
}

TEST(Copies, UniqueFilesOfOneSetAgainstAnother) {
  testing::TempDir home;
  const int64_t t = 1700000000;
  WriteCatalogue(home, {{"Laptop",
                         {{"/home/u/a.jpg", 100, t},
                          {"/home/u/b.jpg", 200, t},
                          {"/home/u/c.jpg", 300, t},
                          {"/home/u/c2/c.jpg", 300, t},  // a second copy on the laptop itself
                          {"/home/u/d.jpg", 400, t},
                          {"/home/u/docs/", 0, t}}},
                        {"Backup1", {{"/b/a.jpg", 100, t + 1}, {"/b/docs/", 0, t}}},
                        {"Backup2", {{"/b2/old/d.jpg", 400, t - 2}, {"/b2/b.jpg", 201, t}}}});
  CatalogueEntries entries;
  entries.Load(home.folder() + "databases/", Databases({"Laptop", "Backup1", "Backup2"}));
  ASSERT_TRUE(entries.failures().empty());
  UniqueFiles u = FindUnique(entries, {true, false, false}, {false, true, true});
  // b.jpg has a namesake of another size; c.jpg only has copies on the laptop.
  EXPECT_EQ(
      Paths(entries, u.entries),
      (std::vector<std::string>{"Laptop:/home/u/b.jpg", "Laptop:/home/u/c.jpg", "Laptop:/home/u/c2/c.jpg"}));
  EXPECT_EQ(u.total_size, 800u);
  // Checked against one backup only.
  u = FindUnique(entries, {true, false, false}, {false, true, false});
  EXPECT_EQ(u.entries.size(), 4u);
  EXPECT_EQ(u.total_size, 1200u);
  // The laptop within itself: c.jpg has its second copy there; no file is its own copy.
  u = FindUnique(entries, {true, false, false}, {true, false, false});
  EXPECT_EQ(
      Paths(entries, u.entries),
      (std::vector<std::string>{"Laptop:/home/u/a.jpg", "Laptop:/home/u/b.jpg", "Laptop:/home/u/d.jpg"}));
  EXPECT_EQ(u.total_size, 700u);
  // Nothing to check against.
  u = FindUnique(entries, {false, true, true}, {false, false, false});
  EXPECT_EQ(u.entries.size(), 3u);
  EXPECT_EQ(u.total_size, 701u);
}

TEST(Copies, DuplicateGroupsMostBytesInCopiesFirst) {
  testing::TempDir home;
  const int64_t t = 1700000000;
  WriteCatalogue(home, {{"A",
                         {{"/a/big.iso", 1000, t},
                          {"/a/five.dat", 50, t},
                          {"/a/three.mp3", 100, t},
                          {"/a/x/five.dat", 50, t},
                          {"/a/zero.txt", 0, t},
                          {"/a/drift.txt", 7, t},
                          {"/a/only.txt", 9, t}}},
                        {"B",
                         {{"/b/three.mp3", 100, t + 2},
                          {"/b/five.dat", 50, t},
                          {"/b/zero.txt", 0, t},
                          {"/b/big.iso", 1000, t + 3},  // not within 2 s
                          {"/b/drift.txt", 7, t + 2},
                          {"/b/d2/drift.txt", 7, t + 4}}},
                        {"C",
                         {{"/c/three.mp3", 100, t - 1},
                          {"/c/five.dat", 50, t + 1},
                          {"/c/x/five.dat", 50, t + 2},
                          {"/c/drift.txt", 7, t + 7}}}});
  CatalogueEntries entries;
  entries.Load(home.folder() + "databases/", Databases({"A", "B", "C"}));
  ASSERT_TRUE(entries.failures().empty());
  const CopyGroups g = FindDuplicateGroups(entries);
  std::vector<std::vector<std::string>> got;
  std::vector<uint64_t> bytes;
  for (const auto& group : g.groups) {
    got.push_back(Paths(
        entries, std::vector<uint32_t>(g.members.begin() + static_cast<long>(group.first),
                                       g.members.begin() + static_cast<long>(group.first) + group.count)));
    bytes.push_back(group.copy_bytes);
  }
  // three.mp3 at t - 1, t, t + 2, one group: 3 x 100 -> 200 bytes in copies; five.dat: 5 x 50 -> 200, level,
  // the larger file first. drift.txt at t, t+2, t+4 is one group, each time close to the one before; t+7 is
  // too far.
  const std::vector<std::vector<std::string>> want = {
      {"A:/a/three.mp3", "B:/b/three.mp3", "C:/c/three.mp3"},
      {"A:/a/five.dat", "A:/a/x/five.dat", "B:/b/five.dat", "C:/c/five.dat", "C:/c/x/five.dat"},
      {"A:/a/drift.txt", "B:/b/drift.txt", "B:/b/d2/drift.txt"},
      {"A:/a/zero.txt", "B:/b/zero.txt"},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(bytes, (std::vector<uint64_t>{200, 200, 14, 0}));
  // Every member of a group has a copy among the others, and every copy of a member is in its group.
  for (const auto& group : g.groups) {
    const std::vector<uint32_t> members(g.members.begin() + static_cast<long>(group.first),
                                        g.members.begin() + static_cast<long>(group.first) + group.count);
    for (uint32_t m : members) {
      const std::vector<uint32_t> copies = FindCopiesOf(entries, KeyOf(entries, m));
      EXPECT_GE(copies.size(), 2u);
      for (uint32_t c : copies) EXPECT_NE(std::find(members.begin(), members.end(), c), members.end());
    }
  }
}

// A file without a hash is the copy, by name and time, of two hashed files whose bytes differ: the three
// make one group (each member has a copy in it, no copy is outside it), while the two hashed files are
// not copies of each other.
TEST(Copies, HashedFilesJoinedThroughAFileWithoutHash) {
  testing::TempDir home;
  const int64_t t = 1700000000;
  WriteCatalogue(home, {{"A", {{"/a/x.jpg", 10, t, 'a', 1}, {"/a/y.jpg", 5, t, 'a', 3}}},
                        {"B", {{"/b/x.jpg", 10, t + 1}, {"/b/other.jpg", 5, t, 'a', 3}}},
                        {"C", {{"/c/x.jpg", 10, t + 2, 'a', 2}, {"/c/z.jpg", 10, t + 2, 'a', 1}}}});
  CatalogueEntries entries;
  entries.Load(home.folder() + "databases/", Databases({"A", "B", "C"}));
  ASSERT_TRUE(entries.failures().empty());
  ASSERT_TRUE(entries.has_hashes());
  const CopyGroups g = FindDuplicateGroups(entries);
  std::vector<std::vector<std::string>> got;
  for (const auto& group : g.groups)
    got.push_back(Paths(
        entries, std::vector<uint32_t>(g.members.begin() + static_cast<long>(group.first),
                                       g.members.begin() + static_cast<long>(group.first) + group.count)));
  EXPECT_EQ(got,
            (std::vector<std::vector<std::string>>{{"A:/a/x.jpg", "B:/b/x.jpg", "C:/c/x.jpg", "C:/c/z.jpg"},
                                                   {"A:/a/y.jpg", "B:/b/other.jpg"}}));
  for (const auto& group : g.groups)
    for (uint32_t k = 0; k < group.count; ++k) {
      const uint32_t m = g.members[group.first + k];
      const std::vector<uint32_t> copies = FindCopiesOf(entries, KeyOf(entries, m));
      EXPECT_GE(copies.size(), 2u) << PathOf(entries, m);
      for (uint32_t c : copies)
        EXPECT_NE(std::find(g.members.begin() + static_cast<long>(group.first),
                            g.members.begin() + static_cast<long>(group.first + group.count), c),
                  g.members.begin() + static_cast<long>(group.first + group.count));
    }
  // A's x.jpg has its copy on B (by name) but none on C (other bytes; z.jpg has them, under another name).
  EXPECT_EQ(FindUnique(entries, {true, false, false}, {false, true, false}).entries.size(), 0u);
  EXPECT_EQ(Paths(entries, FindUnique(entries, {true, false, false}, {false, false, true}).entries),
            (std::vector<std::string>{"A:/a/y.jpg"}));
  EXPECT_EQ(Paths(entries, FindUnique(entries, {false, false, true}, {true, false, false}).entries),
            (std::vector<std::string>{"C:/c/x.jpg"}));
}

// Files are brought together by size and a 32-bit hash of the name: two names whose hashes collide
// must still be told apart by their bytes.
TEST(Copies, NamesWhoseHashesCollideAreNotCopies) {
  std::unordered_map<uint32_t, std::string> seen;
  std::string a, b;
  for (int i = 0; a.empty() && i < 2000000; ++i) {
    std::string name = "n" + std::to_string(i) + ".dat";
    auto [at, added] = seen.emplace(CatalogueEntries::HashName(name), name);
    if (!added) a = at->second, b = name;
  }
  ASSERT_FALSE(a.empty()) << "no two names with one hash";
  testing::TempDir home;
  const int64_t t = 1700000000;
  WriteCatalogue(home, {{"A", {{"/a/" + a, 9, t}, {"/a/" + b, 9, t}}},
                        {"B", {{"/b/" + b, 9, t}, {"/b/" + a, 9, t + 9}}}});
  CatalogueEntries entries;
  entries.Load(home.folder() + "databases/", Databases({"A", "B"}));
  ASSERT_EQ(entries.size(), 4u);
  const CopyGroups g = FindDuplicateGroups(entries);
  ASSERT_EQ(g.groups.size(), 1u);
  EXPECT_EQ(g.members, (std::vector<uint32_t>{1, 2}));
  const UniqueFiles u = FindUnique(entries, {true, false}, {false, true});
  EXPECT_EQ(Paths(entries, u.entries), (std::vector<std::string>{"A:/a/" + a}));
}

TEST(Copies, DamagedDatabaseContributesNothingAndTheFilterKeepsLess) {
  testing::TempDir home;
  WriteCatalogue(
      home, {{"Good", {{"/g/a", 5}, {"/g/b", 6}, {"/g/c/a", 5}}}, {"Bad", {{"/x/a", 5}, {"/x/y/a", 5}}}});
  const std::string databases = home.folder() + "databases/";
  // The second folder record is lost: the items under it have no folder, the file is cut off.
  const auto bad = Databases({"Bad"})[0].real_name;
  testing::WriteFile(FolderFilePath(databases, bad), "0[///]/x/\r\n1[///]/x/y/");
  CatalogueEntries entries;
  entries.Load(databases, Databases({"Good", "Bad"}));
  ASSERT_EQ(entries.failures().size(), 1u);
  EXPECT_EQ(entries.failures()[0].database, 1u);
  EXPECT_EQ(entries.size(), 3u);
  // A line without the record shape is skipped and counted.
  testing::WriteFile(FolderFilePath(databases, bad), "0[///]/x/\r\n");
  testing::WriteFile(ItemFilePath(databases, bad),
                     std::string(kItemFileHeader) + "\r\n0[///]a[///]a[///]5[///]1600000000\r\nrubbish\r\n");
  EntryFilter filter;
  filter.sizes = {5};
  filter.name = "a";
  entries.Load(databases, Databases({"Good", "Bad"}), filter);
  EXPECT_TRUE(entries.failures().empty());
  EXPECT_EQ(entries.skipped_lines(), 1u);
  EXPECT_EQ(Paths(entries, {0, 1, 2}), (std::vector<std::string>{"Good:/g/a", "Good:/g/c/a", "Bad:/x/a"}));
  filter = {};
  filter.folder = "/g/c/";
  filter.name = "a";
  entries.Load(databases, Databases({"Good", "Bad"}), filter);
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(PathOf(entries, 0), "Good:/g/c/a");
  filter = {};
  filter.min_size = 6;
  entries.Load(databases, Databases({"Good", "Bad"}), filter);
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(PathOf(entries, 0), "Good:/g/b");
}

class QelCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    const int64_t t = 1700000000;
    WriteCatalogue(home_,
                   {{"Laptop", {{"/home/u/a.jpg", 100, t}, {"/home/u/b.jpg", 200, t}, {"/home/u/x/", 0, t}}},
                    {"Backup", {{"/b/a.jpg", 100, t + 2}, {"/b/tab\tname", 3, t}, {"/b/o/tab\tname", 3, t}}},
                    {"Old", {{"/o/a.jpg", 100, t - 1}, {"/o/b.jpg", 200, t + 3}}}});
  }
  testing::QelRun Qel(std::vector<std::string> args) { return testing::Qel(home_, std::move(args)); }
  testing::TempDir home_;
};

TEST_F(QelCopies, CopiesOfAFile) {
  testing::QelRun r = Qel({"copies", "/home/u/a.jpg"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "/home/u/a.jpg\n/b/a.jpg\n/o/a.jpg\n");
  EXPECT_EQ(r.err, "");
  r = Qel({"copies", "/home/u/a.jpg", "--db", "Old"});  // the file itself comes from any database
  EXPECT_EQ(r.out, "/home/u/a.jpg\n/o/a.jpg\n");
  r = Qel({"copies", "/home/u/b.jpg"});  // 3 s apart: no copy; the file is still shown
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "/home/u/b.jpg\n");
  r = Qel({"copies", "--name", "b.jpg", "--size", "200"});  // by name and size: any time
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "/home/u/b.jpg\n/o/b.jpg\n");
  r = Qel({"copies", "--format", "tsv", "/b/tab\tname"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "tab\\tname\t/b/\t\t3 Bytes\t" +
                                                   FormatDateTime(1700000000, DisplayFormat::FromCLocale()) +
                                                   "\tBackup\t3\t.~~~\ta\t1700000000");
  r = Qel({"copies", "--format", "json", "/home/u/a.jpg"});  // qel search's other formats
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
  EXPECT_EQ(r.out.rfind("{", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\"Old\""), std::string::npos) << r.out;
  for (const char* missing : {"/home/u/x", "/home/u/nope.jpg"}) {
    r = Qel({"copies", missing});
    EXPECT_EQ(r.rc, 1) << missing;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no file"), std::string::npos) << r.err;
  }
}

// With hashes recorded, qel finds a renamed copy and tells apart two files that only share a name.
TEST(QelCopiesByBytes, RenamedCopiesFoundNamesakesWithOtherBytesNot) {
  testing::TempDir home;
  const int64_t t = 1700000000;
  WriteCatalogue(home,
                 {{"Laptop", {{"/home/u/a.jpg", 100, t, 'a', 1}, {"/home/u/b.jpg", 200, t, 'a', 2}}},
                  {"Backup", {{"/b/IMG_0001.jpg", 100, t + 600, 'a', 1}, {"/b/b.jpg", 200, t, 'a', 9}}}});
  testing::QelRun r = testing::Qel(home, {"copies", "/home/u/a.jpg"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "/home/u/a.jpg\n/b/IMG_0001.jpg\n");
  r = testing::Qel(home, {"copies", "/home/u/b.jpg"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "/home/u/b.jpg\n");
  r = testing::Qel(home, {"unique", "--db", "Laptop", "--in", "Backup"});
  EXPECT_EQ(r.out, "/home/u/b.jpg\n");
  r = testing::Qel(home, {"duplicates"});
  EXPECT_EQ(r.out, "/home/u/a.jpg\n/b/IMG_0001.jpg\n");
}

TEST_F(QelCopies, UniqueAndDuplicates) {
  testing::QelRun r = Qel({"unique", "--db", "Laptop", "--in", "Backup"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "/home/u/b.jpg\n");
  EXPECT_EQ(r.err, "1 file without a copy, 200 Bytes (200 bytes)\n");
  r = Qel({"unique", "--db", "Old", "--in", "Laptop", "--in", "Backup"});
  EXPECT_EQ(r.out, "/o/b.jpg\n");
  // Old within itself and the laptop: its b.jpg is its own file only, 3 s off the laptop's.
  r = Qel({"unique", "--db", "Old", "--in", "Old", "--in", "Laptop", "--format", "tsv"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.rfind("b.jpg\t/o/\t.jpg\t", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  // The backup's two tab names are copies of each other, its a.jpg has the laptop's.
  r = Qel({"unique", "--db", "Backup", "--in", "Backup", "--in", "Laptop"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("0 files without a copy, "), 0u) << r.err;
  EXPECT_NE(r.err.find(" (0 bytes)\n"), std::string::npos) << r.err;
  r = Qel({"duplicates"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "/home/u/a.jpg\n/b/a.jpg\n/o/a.jpg\n\n/b/tab\tname\n/b/o/tab\tname\n");
  r = Qel({"duplicates", "--min-size", "4", "--format", "tsv", "--db", "Backup", "--db", "Laptop"});
  ASSERT_EQ(r.rc, 0) << r.err;
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
  EXPECT_EQ(r.out.rfind("1\ta.jpg\t/home/u/\t.jpg\t", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n1\ta.jpg\t/b/\t.jpg\t"), std::string::npos) << r.out;
  r = Qel({"duplicates", "--db", "Old"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(QelCopies, UsageErrorsAndUnreadableDatabases) {
  const struct {
    std::vector<std::string> args;
    const char* err_part;
  } cases[] = {
      {{"copies"}, "give either PATH or --name and --size"},
      {{"copies", "/a", "--name", "a", "--size", "1"}, "give either PATH"},
      {{"copies", "--name", "a"}, "--name and --size go together"},
      {{"copies", "--size", "-1", "--name", "a"}, "invalid size '-1'"},
      {{"copies", "/a", "/b"}, "unexpected argument '/b'"},
      {{"copies", "/a", "--format", "xml"}, "unknown format 'xml'"},
      {{"unique", "--db", "Laptop"}, "--in names"},
      {{"unique", "--in", "Laptop"}, "--db names"},
      {{"unique", "--db", "Laptop", "--in", "Nope"}, "no database is named 'Nope'"},
      {{"duplicates", "--min-size"}, "--min-size needs a value"},
      {{"duplicates", "--in", "Laptop"}, "unknown option '--in'"},
      {{"duplicates", "--format", "csv"}, "unknown format 'csv'"},
  };
  for (const auto& c : cases) {
    testing::QelRun r = Qel(c.args);
    EXPECT_EQ(r.rc, 2) << c.err_part;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
  }
  for (const char* cmd : {"copies", "unique", "duplicates"}) {
    testing::QelRun r = Qel({cmd, "--help"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out.rfind(std::string("Usage: qel ") + cmd, 0), 0u) << r.out;
  }
  // A backup that cannot be read must not make the laptop's files look unique.
  std::filesystem::remove(home_.path() / "databases" / (Databases({"Backup"})[0].real_name + ".dbt"));
  testing::QelRun r = Qel({"unique", "--db", "Laptop", "--in", "Backup"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Backup: "), std::string::npos) << r.err;
  r = Qel({"duplicates"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.out, "/home/u/a.jpg\n/o/a.jpg\n");
}

}  // namespace
}  // namespace quelstor
