// The compact store of a search's hits: every field it makes again from raw values must be the text
// a hit made at once would have had, and its column ranks must order rows as the row-by-row sort does.
#include "search/found_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "search/results_list.h"
#include "search/results_order.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

namespace quelstor {
namespace {

// Pieces that make names hard: case twins, dots in odd places, a NUL byte, bytes above ASCII, runs
// around the sixteen-byte windows of the text keys.
const std::string kNamePieces[] = {"a",
                                   "A",
                                   ".",
                                   ".jpg",
                                   ".JPG",
                                   "..",
                                   std::string("\0", 1),
                                   "\xC3\xA9",
                                   "~",
                                   "0123456789abcdef",
                                   "0123456789ABCDEF",
                                   " ",
                                   "tar.gz"};
const std::string kFolders[] = {"/media/d/", "/media/D/", "/media/d/sub/", "/",
                                "/media/d/0123456789abcdef/x/"};
const std::string kDatabases[] = {"Disk", "disk", "Photos", ""};
// Plain numbers, and stored texts that are not: those must come back byte for byte.
const std::string kNumbers[] = {
    "0",   "9",   "10", "1024", "-5",  "9223372036854775807", "-9223372036854775808",
    "abc", "007", "",   "+3",   "1e3", "1578000000"};
const char kTypes[] = {'a', 'A', 'f', 'F', 'z'};

struct Hit {
  std::string name, folder, size, modified, database;
  char type;
};

std::vector<Hit> RandomHits(unsigned seed, size_t count) {
  std::mt19937 rng(seed);
  std::vector<Hit> hits;
  for (size_t i = 0; i < count; ++i) {
    Hit h;
    for (int n = static_cast<int>(rng() % 5); n > 0; --n)
      h.name += kNamePieces[rng() % std::size(kNamePieces)];
    // Runs of one folder and one database, as a search meets them, broken now and then.
    h.folder = !hits.empty() && rng() % 4 ? hits.back().folder : kFolders[rng() % std::size(kFolders)];
    h.database =
        !hits.empty() && rng() % 8 ? hits.back().database : kDatabases[rng() % std::size(kDatabases)];
    h.size = rng() % 3 ? std::to_string(rng() % 5000) : kNumbers[rng() % std::size(kNumbers)];
    h.modified =
        rng() % 3 ? std::to_string(1500000000 + rng() % 1000) : kNumbers[rng() % std::size(kNumbers)];
    h.type = kTypes[rng() % std::size(kTypes)];
    hits.push_back(std::move(h));
  }
  return hits;
}

struct Words {
  UiText texts;
  TableWords words{texts};
};

std::vector<TFoundFile> Made(const std::vector<Hit>& hits, const ShownText& words) {
  std::vector<TFoundFile> rows;
  for (size_t i = 0; i < hits.size(); ++i) {
    const Hit& h = hits[i];
    rows.push_back(MakeFoundFile(h.name, h.folder, h.type, h.size, h.modified, h.database, words));
    rows.back().ImageIndex = static_cast<int32_t>(i);
  }
  return rows;
}

std::vector<int32_t> Tags(const std::vector<TFoundFile>& rows) {
  std::vector<int32_t> tags;
  for (const TFoundFile& f : rows) tags.push_back(f.ImageIndex);
  return tags;
}

std::vector<int32_t> Tags(const std::vector<uint32_t>& order) {
  return {order.begin(), order.end()};
}

std::vector<uint32_t> Identity(size_t n) {
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), uint32_t{0});
  return order;
}

// Every field, made from the raw values when asked, is the text a hit made at once carries.
TEST(FoundRows, FieldsAreTheTextsOfAHitMadeAtOnce) {
  Words w;
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::vector<Hit> hits = RandomHits(seed, 300);
    FoundRows store;
    for (const Hit& h : hits) store.Add(h.name, h.folder, h.type, h.size, h.modified, h.database);
    const std::vector<TFoundFile> made = Made(hits, w.words);
    ASSERT_EQ(store.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
      const TFoundFile again = store.Make(i, w.words);
      for (int c = 1; c <= TFoundFile::kFieldCount; ++c) {
        ASSERT_EQ(again.Field(c), made[i].Field(c)) << "seed " << seed << " row " << i << " field " << c;
        ASSERT_EQ(store.Field(i, c, w.words), made[i].Field(c))
            << "seed " << seed << " row " << i << " field " << c;
      }
      EXPECT_EQ(store.Name(i), made[i].Name);
      EXPECT_EQ(store.Folder(i), made[i].Folder);
      EXPECT_EQ(store.Database(i), made[i].Database);
      EXPECT_EQ(store.SizeValue(i), ParseInt64(made[i].SizeBytes));
      EXPECT_EQ(store.ModifiedValue(i), ParseInt64(made[i].ModifiedSeconds));
    }
  }
}

// Ranks of each column order the rows as sorting the made rows does, alone and in a chain of header
// clicks (each sort stable on the order the one before left), with rows handed over already made
// (whose texts are kept as given) mixed in.
TEST(FoundRows, RanksOrderRowsAsTheRowByRowSort) {
  Words w;
  const std::string folder_key = ExtensionKeyOf(w.words.FolderWord());
  for (unsigned seed : {5u, 6u, 7u}) {
    const std::vector<Hit> hits = RandomHits(seed, 500);
    std::vector<TFoundFile> made = Made(hits, w.words);
    FoundRows store;
    for (size_t i = 0; i < hits.size(); ++i) {
      const Hit& h = hits[i];
      if (i % 7 == 3) {
        // A row made elsewhere, whose texts need not be those the store would make.
        made[i].ExtensionKey = i % 2 ? ".~~~" : ".Given";
        made[i].Database += "-given";
        store.Add(made[i]);
      } else {
        store.Add(h.name, h.folder, h.type, h.size, h.modified, h.database);
      }
    }
    for (int column = 1; column <= 6; ++column) {
      for (bool descending : {false, true}) {
        std::vector<TFoundFile> expected = made;
        SortFoundFiles(expected, column, descending);
        std::vector<uint32_t> order = Identity(store.size());
        SortOrderByRanks(order, store.Ranks(column, folder_key), descending);
        EXPECT_EQ(Tags(order), Tags(expected))
            << "seed " << seed << " column " << column << (descending ? " descending" : " ascending");
      }
    }
    std::vector<TFoundFile> expected = made;
    std::vector<uint32_t> order = Identity(store.size());
    std::mt19937 rng(seed);
    for (int click = 0; click < 30; ++click) {
      const int column = 1 + static_cast<int>(rng() % 6);
      const bool descending = rng() % 2 != 0;
      SortFoundFiles(expected, column, descending);
      SortOrderByRanks(order, store.Ranks(column, folder_key), descending);
      ASSERT_EQ(Tags(order), Tags(expected)) << "seed " << seed << " click " << click << " column " << column;
    }
    for (int column : {0, 7, 10}) EXPECT_TRUE(store.Ranks(column, folder_key).empty()) << column;
  }
}

// Rows handed over made keep every text as given, even texts the store would word otherwise; a copy
// of a store (Append) holds the same rows.
TEST(FoundRows, GivenRowsKeepTheirTextsAndAppendCopiesEveryKind) {
  Words w;
  TFoundFile given;
  given.Name = "a.txt";
  given.Folder = "/d/";
  given.Extension = "whatever";
  given.SizeText = "big";
  given.ModifiedText = "yesterday";
  given.Database = "DB";
  given.SizeBytes = "12";
  given.ExtensionKey = ".zzz";
  given.TypeFile = "a";
  given.ModifiedSeconds = "77";
  given.ImageIndex = 42;
  FoundRows store;
  store.Add("b.jpg", "/d/", 'a', "007", "5", "DB");  // a stored size that is not plain
  store.Add(given);
  store.Add("c", "/e/", 'f', "0", "1500000000", "Other");
  FoundRows copy;
  copy.Append(store);
  ASSERT_EQ(copy.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (int c = 1; c <= TFoundFile::kFieldCount; ++c)
      EXPECT_EQ(copy.Field(i, c, w.words), store.Field(i, c, w.words)) << i << " " << c;
  const TFoundFile back = copy.Make(1, w.words);
  for (int c = 1; c <= TFoundFile::kFieldCount; ++c) EXPECT_EQ(back.Field(c), given.Field(c)) << c;
  EXPECT_EQ(back.ImageIndex, 42);
  EXPECT_EQ(copy.Field(0, 7, w.words), "007");
  EXPECT_EQ(copy.SizeValue(0), 7);
  EXPECT_EQ(copy.SizeValue(1), 12);
}

// A search's hits gathered batch by batch hold what one store filled with every hit holds: every
// field, every column's ranks. Small batches have their bytes copied, large ones (a megabyte of names)
// their blocks taken over; both kinds meet in one store, with given and odd rows among them.
TEST(FoundRows, BatchesAbsorbedHoldWhatOneStoreHolds) {
  Words w;
  std::vector<Hit> hits = RandomHits(11, 1500);
  // A stretch of long names: a batch over it is large.
  std::vector<Hit> long_ones = RandomHits(12, 8000);
  for (Hit& h : long_ones) h.name.insert(0, std::string(110, 'L'));
  hits.insert(hits.begin() + 1000, long_ones.begin(), long_ones.end());
  TFoundFile given;
  given.Name = "given.txt";
  given.Folder = "/g/";
  given.Extension = "whatever";
  given.ExtensionKey = ".given";
  given.Database = "Given";
  given.SizeBytes = "3";
  given.TypeFile = "a";
  given.ModifiedSeconds = "4";
  const size_t given_at = 500;

  FoundRows whole;
  auto add = [&](FoundRows& store, size_t i) {
    if (i == given_at) store.Add(given);
    const Hit& h = hits[i];
    store.Add(h.name, h.folder, h.type, h.size, h.modified, h.database);
  };
  for (size_t i = 0; i < hits.size(); ++i) add(whole, i);

  const std::vector<std::vector<size_t>> splits = {
      {hits.size()},              // one batch
      {1, 1, 7, 991, 8000, 500},  // small ones around one large
      {300, 9200},                // a large one holding short names too
      {1000, 4000, 4000, 500},    // only small ones
  };
  for (const auto& sizes : splits) {
    FoundRows gathered;
    size_t next = 0;
    for (const size_t n : sizes) {
      FoundRows batch;
      for (size_t k = 0; k < n && next < hits.size(); ++k) add(batch, next++);
      gathered.Absorb(std::move(batch));
      EXPECT_TRUE(batch.empty());
    }
    ASSERT_EQ(next, hits.size());
    ASSERT_EQ(gathered.size(), whole.size()) << sizes.size();
    for (size_t i = 0; i < whole.size(); ++i)
      for (int c = 1; c <= TFoundFile::kFieldCount; ++c)
        ASSERT_EQ(gathered.Field(i, c, w.words), whole.Field(i, c, w.words))
            << sizes.size() << " " << i << " " << c;
    for (int column = 1; column <= 6; ++column) {
      const std::vector<uint32_t> a = gathered.Ranks(column, " Folder"), b = whole.Ranks(column, " Folder");
      std::vector<uint32_t> order_a = Identity(a.size()), order_b = Identity(b.size());
      SortOrderByRanks(order_a, a, false);
      SortOrderByRanks(order_b, b, false);
      EXPECT_EQ(order_a, order_b) << sizes.size() << " column " << column;
    }
  }
}

TEST(FoundRows, RanksGiveNothingOnceCancelled) {
  FoundRows store;
  for (int i = 0; i < 100; ++i) store.Add("n" + std::to_string(i), "/d/", 'a', "1", "2", "DB");
  std::atomic<bool> cancel{false};
  EXPECT_EQ(store.Ranks(1, "", &cancel).size(), 100u);
  cancel = true;
  for (int column = 1; column <= 6; ++column) EXPECT_TRUE(store.Ranks(column, "", &cancel).empty()) << column;
}

}  // namespace
}  // namespace quelstor
