// Blocks whose pages are had cheaply, and the append-only sequence built on them: whatever the size
// of a block (small, populated; large, whole huge pages), every byte asked for is there and
// writable, and a sequence that crosses from its small first block into the large ones hands back
// each record where it was put.
#include "search/page_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace quelstor {
namespace {

TEST(PageBuffer, EverySizeIsWholeAndWritable) {
  constexpr size_t kMb = size_t{1} << 20;
  struct Case {
    size_t asked;
    size_t at_least;
  } cases[] = {{1, 1},
               {4096, 4096},
               {kMb, kMb},
               {2 * kMb - 1, 2 * kMb - 1},
               {2 * kMb, 2 * kMb},
               // From 2 MB on a block is rounded up to whole huge pages.
               {2 * kMb + 1, 4 * kMb},
               {5 * kMb, 6 * kMb}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    PageBuffer b(c.asked);
    ASSERT_NE(b.data(), nullptr);
    EXPECT_GE(b.size(), c.at_least);
    // The first and the last byte (the trimmed mapping must still cover the whole block), and a
    // pattern over all of it that reads back.
    for (size_t i = 0; i < b.size(); i += 4093) b.data()[i] = static_cast<char>(i * 7);
    for (size_t i = 0; i < b.size(); i += 4093) ASSERT_EQ(b.data()[i], static_cast<char>(i * 7)) << i;
    b.data()[b.size() - 1] = 'z';
    EXPECT_EQ(b.data()[b.size() - 1], 'z');
  }
}

TEST(PageBuffer, GrowKeepsTheBytesAcrossTheHugePageSize) {
  PageBuffer b(1000);
  ASSERT_NE(b.data(), nullptr);
  for (int i = 0; i < 1000; ++i) b.data()[i] = static_cast<char>(i);
  ASSERT_TRUE(b.Grow(size_t{3} << 20, 1000));
  ASSERT_GE(b.size(), size_t{3} << 20);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(b.data()[i], static_cast<char>(i)) << i;
  PageBuffer moved(std::move(b));
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_EQ(moved.data()[999], static_cast<char>(999));
}

TEST(PagedVector, RecordsSurviveTheSmallFirstBlockAndTheLargeOnes) {
  struct Record {
    uint64_t a;
    uint32_t b;
    uint32_t c;
  };
  // 256 KB of 16-byte records fill the first block; 2 MB blocks follow. Enough for several of them,
  // with the boundaries on both sides tested.
  constexpr size_t kFirst = (size_t{256} << 10) / sizeof(Record);
  constexpr size_t kLarge = (size_t{2} << 20) / sizeof(Record);
  const size_t n = kFirst + 2 * kLarge + 5;
  PagedVector<Record> v;
  EXPECT_TRUE(v.empty());
  for (size_t i = 0; i < n; ++i)
    v.push_back({i * 0x9E3779B97F4A7C15ull, static_cast<uint32_t>(i), static_cast<uint32_t>(~i)});
  ASSERT_EQ(v.size(), n);
  for (size_t i = 0; i < n; ++i) {
    const Record& r = v[i];
    ASSERT_EQ(r.a, i * 0x9E3779B97F4A7C15ull) << i;
    ASSERT_EQ(r.b, static_cast<uint32_t>(i)) << i;
    ASSERT_EQ(r.c, static_cast<uint32_t>(~i)) << i;
  }
  EXPECT_GE(v.held_bytes(), n * sizeof(Record));
  // A few records hold one small block, not a large one.
  PagedVector<Record> few;
  few.push_back({1, 2, 3});
  EXPECT_EQ(few.held_bytes(), size_t{256} << 10);
  EXPECT_EQ(few[0].c, 3u);
}

}  // namespace
}  // namespace quelstor
