#include "search/results_order.h"
#include "shell/counter_texts.h"
#include "shell/table_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "search/results_list.h"
#include "shell/ui_text.h"

namespace quelstor {
namespace {

// Pieces that make texts hard to order by their first bytes alone: case twins, a NUL byte (which the
// keys' zero padding must not be mistaken for), bytes above ASCII, runs that end exactly at and just
// past the sixteen-byte windows, and long shared beginnings.
const std::string kPieces[] = {"a",
                               "A",
                               "z",
                               "_",
                               std::string("\0", 1),
                               "\xC3\xA9",
                               "\x7f",
                               "0123456789abcdef",
                               "0123456789ABCDEF",
                               "/media/disk/photos/2020/",
                               ".jpg",
                               ".JPG",
                               "~"};
const char* const kNumbers[] = {"9",   "10", "-5", "abc", "0", "9223372036854775807", "-9223372036854775808",
                                "007", "",   "1e3"};

std::string RandomText(std::mt19937& rng) {
  std::string s;
  for (int n = static_cast<int>(rng() % 7); n > 0; --n) s += kPieces[rng() % std::size(kPieces)];
  return s;
}

// Rows whose ImageIndex tells them apart (no sort looks at it); a third of the texts repeat the row
// before, as the rows of one folder or one database do.
std::vector<TFoundFile> RandomRows(unsigned seed, size_t count) {
  std::mt19937 rng(seed);
  std::vector<TFoundFile> rows;
  for (size_t i = 0; i < count; ++i) {
    TFoundFile f;
    for (int c = 1; c <= TFoundFile::kFieldCount; ++c) {
      std::string& field = f.Field(c);
      if (!rows.empty() && rng() % 3 == 0)
        field = rows.back().Field(c);
      else if (c == 7 || c == 10)
        field = rng() % 4 ? std::to_string(static_cast<int>(rng() % 50) - 10)
                          : kNumbers[rng() % std::size(kNumbers)];
      else
        field = RandomText(rng);
    }
    f.ImageIndex = static_cast<int32_t>(i);
    rows.push_back(std::move(f));
  }
  return rows;
}

std::vector<int32_t> Tags(const std::vector<TFoundFile>& rows) {
  std::vector<int32_t> tags;
  for (const TFoundFile& f : rows) tags.push_back(f.ImageIndex);
  return tags;
}

// The order by definition: a stable sort comparing row against row.
void ReferenceSort(std::vector<TFoundFile>& rows, int column, bool descending) {
  std::stable_sort(rows.begin(), rows.end(), [&](const TFoundFile& a, const TFoundFile& b) {
    const int c = CompareFoundFiles(a, b, column);
    return descending ? c > 0 : c < 0;
  });
}

TEST(ResultsOrder, SortFoundFilesMatchesARowByRowStableSort) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    const std::vector<TFoundFile> rows = RandomRows(seed, 400);
    for (int column = 0; column <= TFoundFile::kFieldCount; ++column) {
      for (bool descending : {false, true}) {
        std::vector<TFoundFile> expected = rows, got = rows;
        ReferenceSort(expected, column, descending);
        SortFoundFiles(got, column, descending);
        EXPECT_EQ(Tags(got), Tags(expected))
            << "seed " << seed << " column " << column << (descending ? " descending" : " ascending");
      }
    }
  }
}

// A grid keeps its rows in place and sorts row numbers by ranks made once; a run of header clicks
// must leave level rows where the click before put them, as sorting the rows themselves does.
TEST(ResultsOrder, RankedSortsChainLikeStableSortsOfTheRows) {
  for (unsigned seed : {11u, 12u, 13u}) {
    const std::vector<TFoundFile> rows = RandomRows(seed, 600);
    std::vector<TFoundFile> expected = rows;
    FoundSortKeys keys;
    std::vector<uint32_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::mt19937 rng(seed);
    for (int click = 0; click < 40; ++click) {
      const int column = 1 + static_cast<int>(rng() % 6);
      const bool descending = rng() % 2 != 0;
      ReferenceSort(expected, column, descending);
      SortOrderByRanks(order, *keys.Ranks(rows, column), descending);
      std::vector<int32_t> got;
      for (uint32_t r : order) got.push_back(rows[r].ImageIndex);
      ASSERT_EQ(got, Tags(expected)) << "seed " << seed << " click " << click << " column " << column;
    }
    EXPECT_EQ(keys.Ranks(rows, 0), nullptr);
    EXPECT_EQ(keys.Ranks(rows, 7), nullptr);
  }
}

TEST(ResultsOrder, SizesAreTheNumbersTheCounterAdds) {
  std::vector<TFoundFile> rows(4);
  const char* sizes[] = {"1024", "abc", "-3", "9223372036854775807"};
  for (size_t i = 0; i < rows.size(); ++i) rows[i].SizeBytes = sizes[i];
  FoundSortKeys keys;
  EXPECT_EQ(keys.Sizes(rows), (std::vector<int64_t>{1024, 0, -3, 9223372036854775807}));
  UiText texts;
  DisplayFormat fmt;
  TableWords words{texts, fmt};
  // The sum wraps as 64-bit numbers do; a negative total shows as "0 Bytes".
  EXPECT_EQ(SizeCounterText(2, uint64_t{2048}, words), " Size: 2 KB");
  EXPECT_EQ(SizeCounterText(1, static_cast<uint64_t>(-3), words), " Size: 0 Bytes");
  EXPECT_EQ(SizeCounterText(0, uint64_t{0}, words), " Size: ");
}

}  // namespace
}  // namespace quelstor
