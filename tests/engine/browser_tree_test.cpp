/*
 * Checks how the folder file (.prt) of a catalogue becomes a tree and how one node of that tree
 * lists its entries from the item file (.dbt). The tree tests build from text in memory or from
 * small files, and compare outlines and rebuilt paths. The listing tests share a fixture that
 * writes both files, turn a node back into its path and hand that path to ListFolder, so a path
 * rebuilt with the wrong delimiter or case would list nothing.
 */
#include <gtest/gtest.h>

#include "browser/folder_listing.h"
#include "shell/table_words.h"
#include "browser/folder_tree.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

// The tree as outline lines: one tab per level, then the node's text.
std::vector<std::string> Outline(const FolderTree& tree) {
  std::vector<std::string> lines;
  for (const auto& n : tree.nodes) lines.push_back(std::string(static_cast<size_t>(n.level), '\t') + n.text);
  return lines;
}

// Each folder's number is its position in the list, so {"/a/", "/b/"} gives "0[///]/a/" and
// "1[///]/b/", each ended by CR LF. Item records refer to folders by this number, so reordering a
// list changes which entries belong to which folder.
std::string FolderFile(const std::vector<std::string>& folders) {
  std::string s;
  for (size_t i = 0; i < folders.size(); ++i) s += std::to_string(i) + "[///]" + folders[i] + "\r\n";
  return s;
}

// Compares rebuilt paths, not node texts, since a node's text is just its last part and can occur
// under several parents. A miss records a failure without ending the test, and the first node
// stands in.
size_t NodeOf(const FolderTree& tree, const std::string& path) {
  for (size_t i = 0; i < tree.nodes.size(); ++i)
    if (NodePath(tree, i) == path) return i;
  ADD_FAILURE() << "no node for " << path;
  return 0;
}

TEST(FolderTree, OutlinesAndPathsOfFolderFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    std::vector<std::string> outline;
  };
  // The outline follows parents, not the order of the records. In the "/r/p/q/" case only "/r/"
  // and "/r/p/q/" are recorded, yet p appears at level 1 with q below it at level 2.
  const Case cases[] = {
      {"five folders of a Windows catalogue, two roots",
       {"C:\\Data\\", "C:\\Data\\A\\", "C:\\Data\\A\\B\\", "C:\\Data\\C\\", "D:\\Music\\"},
       {"C:\\Data\\", "\tA", "\t\tB", "\tC", "D:\\Music\\"}},
      {"a database of the whole disk: root \"/\", delimiter \"/\"",
       {"/", "/home/", "/home/ann/", "/etc/"},
       {"/", "\thome", "\t\tann", "\tetc"}},
      {"a folder that merely contains the root's path is no child of it (prefix, not substring)",
       {"/a/", "/a/x/", "/b/a/x/", "/b/a/x/y/"},
       {"/a/", "\tx", "/b/a/x/", "\ty"}},
      {"a sibling whose name begins with the root's name is no child of it",
       {"/data/", "/data2/", "/data2/z/"},
       {"/data/", "/data2/", "\tz"}},
      {"a second included folder inside the first adds no duplicate",
       {"/a/", "/a/x/", "/a/x/", "/a/y/"},
       {"/a/", "\tx", "\ty"}},
      {"a missing intermediate folder record still gets its node",
       {"/r/", "/r/p/q/"},
       {"/r/", "\tp", "\t\tq"}},
      {"records out of walk order land under their own parent",
       {"/r/", "/r/A/", "/r/C/", "/r/A/B/"},
       {"/r/", "\tA", "\t\tB", "\tC"}},
      {"lines without a separator or folder are left out", {"/r/", "/r/s/"}, {"/r/", "\ts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two bad lines are added to every case: one without the separator and one with a number but
    // no folder. Neither may add a node, so the expected outlines leave them out.
    const FolderTree tree = BuildFolderTree(FolderFile(c.folders) + "junk line\r\n7[///]\r\n");
    EXPECT_EQ(Outline(tree), c.outline);
    // Every folder of the file is the rebuilt path of some node.
    for (const auto& f : c.folders) NodeOf(tree, f);
  }
}

TEST(FolderTree, DelimiterAndLineEnds) {
  // Folder A has no record of its own here, so the path of B can be rebuilt only through the node
  // made for the gap.
  FolderTree win = BuildFolderTree("0[///]C:\\Data\\\r\n1[///]C:\\Data\\A\\B\\\r\n");
  EXPECT_EQ(win.delimiter, '\\');
  EXPECT_EQ(NodePath(win, NodeOf(win, "C:\\Data\\A\\B\\")), "C:\\Data\\A\\B\\");
  // LF only, no final line end, and a "/" catalogue.
  FolderTree lin = BuildFolderTree("0[///]/m/\n1[///]/m/n/");
  EXPECT_EQ(lin.delimiter, '/');
  EXPECT_EQ(Outline(lin), (std::vector<std::string>{"/m/", "\tn"}));
  EXPECT_TRUE(BuildFolderTree("").nodes.empty());
  // A blank line is not a folder: it must not become a node with an empty text.
  EXPECT_TRUE(BuildFolderTree("\r\n").nodes.empty());
}

// An absent file and one holding just a line end both give an empty tree rather than an error; a
// single record is enough for a node.
TEST(FolderTree, LoadNeedsAFolderFileOfMoreThanTwoBytes) {
  testing::TempDir dir;
  EXPECT_TRUE(LoadFolderTree(dir.folder(), "NOFILES")->nodes.empty());
  testing::WriteFile(dir.path() / "TINY.prt", "\r\n");
  EXPECT_TRUE(LoadFolderTree(dir.folder(), "TINY")->nodes.empty());
  testing::WriteFile(dir.path() / "ONE.prt", "0[///]/x/\r\n");
  EXPECT_EQ(Outline(*LoadFolderTree(dir.folder(), "ONE")), std::vector<std::string>{"/x/"});
}

// A catalogue with the five folders, the entries of each folder together in rising folder order.
struct FiveFolders {
  testing::TempDir dir;
  UiText texts;
  // In an item record the first field is the folder's number in RN.prt, followed by the name, the
  // kind (f for a subfolder) and the size. Thus "2[///]song.mp3" lies in C:\Data\A\B\, the third
  // folder. A new record must go beside the others of its folder, because the listing stops
  // reading at the next folder number.
  FiveFolders() {
    testing::WriteFile(dir.path() / "RN.prt", FolderFile({"C:\\Data\\", "C:\\Data\\A\\", "C:\\Data\\A\\B\\",
                                                          "C:\\Data\\C\\", "D:\\Music\\"}));
    testing::WriteFile(dir.path() / "RN.dbt",
                       ";Databases - NOT EDIT - v.2020\r\n"
                       "0[///]top.txt[///]a[///]10[///]1600000000\r\n"
                       "0[///]A[///]f[///]0[///]1600000000\r\n"
                       "0[///]C[///]f[///]0[///]1600000000\r\n"
                       "1[///]in-a.doc[///]a[///]20[///]1600000000\r\n"
                       "1[///]B[///]f[///]0[///]1600000000\r\n"
                       "2[///]song.mp3[///]a[///]3000[///]1600000000\r\n"
                       "2[///]README[///]a[///]0[///]1600000000\r\n"
                       "2[///]broken line\r\n"
                       "2[///]a.jpg[///]A[///]7[///]1600000000\r\n"
                       "3[///]in-c.txt[///]a[///]5[///]1600000000\r\n"
                       "4[///]track.ogg[///]a[///]9[///]1600000000\r\n");
  }
  // An error is recorded as a failure before the empty list is returned, so a test that expects no
  // rows cannot pass because the reading failed.
  std::vector<TFoundFile> List(const std::string& path) {
    auto rows = ListFolder(dir.folder(), "RN", "Old disk", path, TableWords(texts));
    EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().message);
    return rows.ok() ? *rows : std::vector<TFoundFile>{};
  }
};

std::vector<std::string> Names(const std::vector<TFoundFile>& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.Name);
  return names;
}

TEST(FolderListing, ANodesRebuiltPathListsOnlyItsOwnEntries) {
  FiveFolders db;
  const FolderTree tree = *LoadFolderTree(db.dir.folder(), "RN");
  const std::string b_path = NodePath(tree, NodeOf(tree, "C:\\Data\\A\\B\\"));
  EXPECT_EQ(b_path, "C:\\Data\\A\\B\\");
  // Folder 2, sorted by extension: ".jpg", ".mp3", then the file without one; the broken line is
  // skipped and the reading stops at folder 3.
  const auto rows = db.List(b_path);
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"a.jpg", "song.mp3", "README"}));
  for (const auto& r : rows) {
    EXPECT_EQ(r.Folder, "C:\\Data\\A\\B\\");
    EXPECT_EQ(r.Database, "Old disk");
  }
  // The kind is kept as the record spells it: a.jpg is the one entry written with a capital A.
  EXPECT_EQ(rows[0].TypeFile, "A");
  EXPECT_EQ(rows[2].SizeText, "0 Bytes");
  // A file without an extension gets this key. "~" comes after letters and digits in ASCII, which
  // agrees with README standing behind ".jpg" and ".mp3".
  EXPECT_EQ(rows[2].ExtensionKey, ".~~~");
  // A top-level node lists the entries directly inside it: folders first (" Folder"), then files.
  EXPECT_EQ(Names(db.List("C:\\Data\\")), (std::vector<std::string>{"A", "C", "top.txt"}));
  // The leading space matters for the order: it comes before the "." that begins a real extension,
  // so folders precede files.
  EXPECT_EQ(db.List("C:\\Data\\")[0].Extension, " Folder");
  EXPECT_EQ(Names(db.List("D:\\Music\\")), std::vector<std::string>{"track.ogg"});
  // The path is compared exactly: another case or a missing folder lists nothing.
  EXPECT_TRUE(db.List("c:\\data\\").empty());
  EXPECT_TRUE(db.List("C:\\Nowhere\\").empty());
}

TEST(FolderListing, MissingOrUnreadableIndexFiles) {
  FiveFolders db;
  std::filesystem::remove(db.dir.path() / "RN.dbt");
  // A missing item file is no error: List would have recorded one, so this expects a successful,
  // empty result.
  EXPECT_TRUE(db.List("C:\\Data\\").empty());
  // Something else where an index file should be is an error naming it (the other kinds, and the
  // other readers, with qel's tests).
  testing::WriteFile(db.dir.path() / "RN.dbt",
                     ";Databases - NOT EDIT - v.2020\r\n0[///]x[///]a[///]1[///]1\r\n");
  std::filesystem::remove(db.dir.path() / "RN.prt");
  std::filesystem::create_directory(db.dir.path() / "RN.prt");
  // The second path is in no folder file, yet it must give the same error: an unreadable file may
  // not pass for a folder that was not found.
  for (const char* path : {"C:\\Data\\", "C:\\Nowhere\\"}) {
    // Calls ListFolder directly, because the fixture's List would count the expected error as a
    // test failure.
    auto rows = ListFolder(db.dir.folder(), "RN", "Old disk", path, TableWords(db.texts));
    ASSERT_FALSE(rows.ok()) << path;
    EXPECT_NE(rows.error().message.find("RN.prt: it is a folder"), std::string::npos) << rows.error().message;
  }
  auto tree = LoadFolderTree(db.dir.folder(), "RN");
  ASSERT_FALSE(tree.ok());
  EXPECT_NE(tree.error().message.find("RN.prt: it is a folder"), std::string::npos) << tree.error().message;
}

}  // namespace
}  // namespace quelstor
