// The name index only decides which parts of the item file a search reads; it must never change a
// hit or its order. Catalogues written by the real writer, searched both ways and compared: the
// queries of the other search tests and random ones (fixed seeds) built from pieces of the names.
#include "search/name_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "indexing/index_writer.h"
#include "indexing/name_index_format.h"
#include "search/search_run.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::TempDir;

// The hits in the order the run hands them out (before any sorting), every field that leaves it.
class InOrder : public FoundSink {
 public:
  bool Found(TFoundFile&&) override { return true; }
  bool FoundFields(const FoundHit& hit) override {
    hits.push_back(std::string(hit.folder) + "|" + std::string(hit.name) + "|" + hit.type + "|" +
                   std::string(hit.size) + "|" + std::string(hit.modified) + "|" + std::string(hit.database));
    return true;
  }
  std::vector<std::string> hits;
};

struct Both {
  SearchOutcome with, without;
  std::vector<std::string> hits_with, hits_without;
};

Both SearchBothWays(const std::string& folder, const std::vector<std::string>& real_names,
                    const SearchOptions& o) {
  UiText texts;
  auto prepared = PrepareSearch(o);
  EXPECT_TRUE(prepared.ok());
  Both b;
  for (bool use : {true, false}) {
    prepared->use_name_index = use;
    std::vector<TSearchDatabaseRow> rows;
    for (const auto& rn : real_names) {
      TSearchDatabaseRow r;
      r.Checked = true;
      r.RealName = rn;
      r.NameDatabase = rn;
      rows.push_back(r);
    }
    InOrder sink;
    SearchOutcome out = RunSearch(*prepared, rows, folder, texts, DisplayFormat(), {}, sink);
    (use ? b.with : b.without) = out;
    (use ? b.hits_with : b.hits_without) = std::move(sink.hits);
  }
  return b;
}

const char* const kWords[] = {"holiday", "Canon", "NIKON", "report", "Invoice",     "été",   "ÉTÉ",
                              "draft",   "a|b",   "x*y",   "q?z",    "back\\slash", "photo", "Été"};
const char* const kExts[] = {".jpg", ".JPG", ".txt", ".Txt", "", ".tar.gz", ".mp3"};

// A catalogue of `n` entries through the writer, with names that hold every kind of byte the
// matcher treats specially, and numbers that make most pieces rare.
std::vector<std::string> WriteCatalogue(const std::string& folder, const std::string& real_name, int n,
                                        uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](auto& table) { return table[rng() % (sizeof(table) / sizeof(table[0]))]; };
  IndexFileWriter w;
  EXPECT_FALSE(w.Open(folder + real_name + ".dbt", folder + real_name + ".prt"));
  std::vector<std::string> names;
  int folder_no = 0;
  std::string path = "/data/";
  w.FolderRecord(0, path);
  for (int i = 0; i < n; ++i) {
    if (rng() % 40 == 0) {
      path = "/data/" + std::string(pick(kWords)) + "_" + std::to_string(rng() % 1000) + "/";
      w.FolderRecord(++folder_no, path);
    }
    std::string name =
        std::string(pick(kWords)) + (rng() % 2 ? "-" : " ") + std::to_string(rng() % 100000) + pick(kExts);
    if (rng() % 50 == 0) name = pick(kWords);  // short and repeated names
    if (rng() % 200 == 0) name += "\r\nline";  // written as "??"
    const bool dir = rng() % 10 == 0;
    w.ItemRecord(folder_no, name, dir ? 'f' : 'a', dir ? 0 : rng() % 5000000, 1000000000 + rng() % 600000000);
    names.push_back(name);
  }
  EXPECT_FALSE(w.Close());
  return names;
}

// Every query of the other search tests, and the shapes that matter here.
const char* const kFixedQueries[] = {"jpg",
                                     "*.jpg",
                                     "txt",
                                     "zzz",
                                     "*",
                                     "Canon",
                                     "canon nikon",
                                     "peter doc // mike jpg",
                                     "*.jpg <Canon> <Nikon>",
                                     "<Program Files>",
                                     "*.txt <>",
                                     "a> <b>",
                                     "x <sys> <SYS>",
                                     "*.jpg <Canon> // *.jpg <Nikon>",
                                     "a|b",
                                     "*report*",
                                     "*\xC3\x89T\xC3\x89*",
                                     "caf?",
                                     "**?is???t**",
                                     "a*.*",
                                     "*a|b*",
                                     "\\*",
                                     "a\\|b",
                                     "a*b*c",
                                     "IMG_0001",
                                     "readme",
                                     "mailhost",
                                     "report 1234",
                                     "ÉTÉ",
                                     "été",
                                     "holiday-4",
                                     "*.JPG <data>",
                                     "back\\\\slash",
                                     "x\\*y",
                                     "q\\?z",
                                     "REPORT 77",
                                     "nikon // canon 123",
                                     "holiday??2*",
                                     "*7.mp3",
                                     "invoice 99 <invoice>",
                                     "line"};

TEST(NameIndex, NeverChangesAHitOrItsOrder) {
  TempDir dir;
  const std::string folder = dir.folder();
  const auto names_a = WriteCatalogue(folder, "aaaaaaaaaaaaa", 12000, 7);
  const auto names_b = WriteCatalogue(folder, "bbbbbbbbbbbbb", 3000, 8);
  ASSERT_TRUE(std::filesystem::exists(folder + "aaaaaaaaaaaaa.dbn"));
  const std::vector<std::string> real_names{"aaaaaaaaaaaaa", "bbbbbbbbbbbbb"};

  std::vector<SearchOptions> queries;
  for (const char* q : kFixedQueries)
    for (bool sensitive : {false, true}) {
      SearchOptions o;
      o.text = q;
      o.sensitive = sensitive;
      queries.push_back(o);
    }
  // Random pieces of names, with their letters' case changed, wildcards around them, two terms or
  // two groups, a path word, the date or size filter.
  std::mt19937 rng(20261215);
  auto vary = [&](std::string p) {
    for (char& c : p) {
      if (rng() % 3 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c == ' ' || c == '\r' || c == '\n') c = '?';
    }
    return p;
  };
  auto piece = [&](const std::string& n) {
    const size_t from = rng() % n.size();
    return vary(n.substr(from, 1 + rng() % 9));
  };
  for (int i = 0; i < 300; ++i) {
    const std::string& n = names_a[rng() % names_a.size()];
    const std::string& m = names_a[rng() % names_a.size()];
    SearchOptions o;
    o.sensitive = rng() % 3 == 0;
    switch (rng() % 7) {
      case 0:
        o.text = piece(n);
        break;
      case 1:
        o.text = "*" + piece(n) + "*";
        break;
      case 2:
        o.text = piece(n) + " " + piece(n);
        break;
      case 3:
        o.text = piece(n) + " // " + piece(m);
        break;
      case 4:
        o.text = piece(n) + " <" + std::string(rng() % 2 ? "data" : "oto_") + ">";
        break;
      case 5:
        o.text = vary(n.substr(0, 3 + rng() % 6)) + (rng() % 2 ? "*" : "?*");
        break;
      case 6:
        o.text = n.find(' ') == std::string::npos ? vary(n) : "*" + vary(n.substr(n.find(' ') + 1));
        break;
    }
    if (rng() % 10 == 0) {
      o.size_filter = true;
      o.size_min_text = "1";
      o.size_max_text = "2000";
      o.size_min_unit = o.size_max_unit = 1;
    }
    queries.push_back(o);
  }
  int narrowed = 0, with_hits = 0;
  for (const auto& o : queries) {
    const Both b = SearchBothWays(folder, real_names, o);
    ASSERT_EQ(b.hits_with, b.hits_without) << "query \"" << o.text << "\" sensitive " << o.sensitive;
    EXPECT_EQ(b.with.found, b.without.found);
    EXPECT_TRUE(b.with.errors.empty() && b.without.errors.empty()) << o.text;
    EXPECT_EQ(b.without.narrowed, 0);
    narrowed += b.with.narrowed;
    with_hits += !b.hits_with.empty() && b.with.narrowed > 0;
  }
  // The comparison means something only if many searches did go through the index, finding things.
  EXPECT_GT(narrowed, static_cast<int>(queries.size()) / 2);
  EXPECT_GT(with_hits, 60);
  (void)names_b;
}

// A pair replaced by another writer (an import, an older build) keeps its old name index beside it
// until the next indexing: it no longer fits, so the search reads the whole file and finds the new
// names. A file cut short or holding other bytes is not used either.
TEST(NameIndex, AnIndexThatDoesNotFitItsPairIsNotUsed) {
  TempDir dir;
  const std::string folder = dir.folder();
  WriteCatalogue(folder, "ccccccccccccc", 5000, 3);
  SearchOptions o;
  o.text = "findme";
  // Same bytes as the writer gives, but a new file: another inode and time.
  IndexFileWriter w;
  ASSERT_FALSE(w.Open(folder + "other.dbt", folder + "other.prt"));
  w.FolderRecord(0, "/new/");
  w.ItemRecord(0, "findme.txt", 'a', 1, 1);
  ASSERT_FALSE(w.Close());
  const std::string keep = testing::ReadFile(folder + "ccccccccccccc.dbn");
  for (const char* ext : {".dbt", ".prt"})
    std::filesystem::rename(folder + "other" + ext, folder + "ccccccccccccc" + ext);
  auto b = SearchBothWays(folder, {"ccccccccccccc"}, o);
  EXPECT_EQ(b.hits_with, (std::vector<std::string>{"/new/|findme.txt|a|1|1|ccccccccccccc"}));
  EXPECT_EQ(b.with.narrowed, 0);

  const auto names = WriteCatalogue(folder, "ddddddddddddd", 5000, 3);
  const std::string good = testing::ReadFile(folder + "ddddddddddddd.dbn");
  o.text = names[1234].substr(0, names[1234].find('.'));
  const auto reference = SearchBothWays(folder, {"ddddddddddddd"}, o);
  ASSERT_EQ(reference.with.narrowed, 1) << o.text;
  ASSERT_FALSE(reference.hits_with.empty());
  for (const std::string& bad :
       {good.substr(0, good.size() - 1), good + "x", std::string("QELNIDX1"), keep}) {
    testing::WriteFile(folder + "ddddddddddddd.dbn", bad);
    auto r = SearchBothWays(folder, {"ddddddddddddd"}, o);
    EXPECT_EQ(r.with.narrowed, 0);
    EXPECT_EQ(r.hits_with, reference.hits_without);
  }
}

// The folder paths of hits far into a large folder file come from kept offsets: the jumps land on
// the right lines, and a folder file damaged where the search reads is still reported.
TEST(NameIndex, FolderPathsComeFromKeptOffsetsAndDamageThereIsReported) {
  TempDir dir;
  const std::string folder = dir.folder();
  IndexFileWriter w;
  ASSERT_FALSE(w.Open(folder + "eeeeeeeeeeeee.dbt", folder + "eeeeeeeeeeeee.prt"));
  for (int f = 0; f < 3000; ++f) {
    w.FolderRecord(f, "/f" + std::to_string(f) + "/");
    for (int i = 0; i < 5; ++i) w.ItemRecord(f, "n" + std::to_string(f * 5 + i) + ".txt", 'a', 1, 1);
  }
  ASSERT_FALSE(w.Close());
  SearchOptions o;
  o.text = "n14999.";
  auto b = SearchBothWays(folder, {"eeeeeeeeeeeee"}, o);
  EXPECT_EQ(b.with.narrowed, 1);
  EXPECT_EQ(b.hits_with, (std::vector<std::string>{"/f2999/|n14999.txt|a|1|1|eeeeeeeeeeeee"}));
  EXPECT_EQ(b.hits_with, b.hits_without);

  // Same length, so the file keeps its size; its time and the index's record of it are put back.
  std::string prt = testing::ReadFile(folder + "eeeeeeeeeeeee.prt");
  struct stat before;
  ASSERT_EQ(stat((folder + "eeeeeeeeeeeee.prt").c_str(), &before), 0);
  const size_t at = prt.find("2999[///]");
  prt.replace(at, 4, "2998");
  {
    std::fstream f(folder + "eeeeeeeeeeeee.prt", std::ios::in | std::ios::out | std::ios::binary);
    f.write(prt.data(), static_cast<std::streamsize>(prt.size()));
  }
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder + "eeeeeeeeeeeee.prt").c_str(), times, 0), 0);
  b = SearchBothWays(folder, {"eeeeeeeeeeeee"}, o);
  EXPECT_EQ(b.with.narrowed, 1);
  EXPECT_TRUE(b.hits_with.empty());
  ASSERT_EQ(b.with.errors.size(), 1u);
  EXPECT_NE(b.with.errors[0].message.find("eeeeeeeeeeeee.prt"), std::string::npos)
      << b.with.errors[0].message;
  EXPECT_EQ(b.without.errors.size(), 1u);
}

}  // namespace
}  // namespace quelstor
