#include "search/results_order.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/database_entry.h"

namespace quelstor {

namespace {

constexpr uint32_t kMoreThanWindow = 17;

// Eight bytes as loaded (first byte lowest) with "a".."z" made "A".."Z", all at once: a byte is a
// lower-case ASCII letter when its low seven bits reach "a" but not past "z" and its top bit is clear.
uint64_t FoldWord(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kTops = 0x8080808080808080ULL;
  const uint64_t low7 = x & ~kTops;
  const uint64_t from_a = low7 + kOnes * (0x80 - 'a');
  const uint64_t past_z = low7 + kOnes * (0x80 - 'z' - 1);
  const uint64_t lower = from_a & ~past_z & ~x & kTops;
  return x - (lower >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

uint64_t BigEndianWord(const unsigned char* bytes) {
  uint64_t x;
  std::memcpy(&x, bytes, sizeof x);
  x = FoldWord(x);
  if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
  return x;
}

void SetKey(FoundTextKey& key, std::string_view text, size_t offset) {
  const size_t left = text.size() > offset ? text.size() - offset : 0;
  unsigned char window[16] = {};
  const unsigned char* bytes = window;
  if (left >= 16)
    bytes = reinterpret_cast<const unsigned char*>(text.data()) + offset;
  else if (left > 0)
    std::memcpy(window, text.data() + offset, left);
  key.high = BigEndianWord(bytes);
  key.low = BigEndianWord(bytes + 8);
  key.tail = left > 16 ? kMoreThanWindow : static_cast<uint32_t>(left);
}

// Ranks keys[begin, end), whose texts agree on their first `offset` folded bytes, sixteen bytes at a
// time: runs that still agree and go on are keyed again further in. Ranks are handed out in order.
void RankTexts(std::vector<FoundTextKey>& keys, size_t begin, size_t end, size_t offset,
               const std::vector<std::string_view>& texts, std::vector<uint32_t>& rank_of, uint32_t& next) {
  const auto first = keys.begin() + static_cast<std::ptrdiff_t>(begin);
  const auto last = keys.begin() + static_cast<std::ptrdiff_t>(end);
  // Many rows share a long beginning (one folder, one database): then there is nothing to sort.
  if (!std::all_of(first + 1, last, [&](const FoundTextKey& k) { return k.SameKey(*first); }))
    std::sort(first, last);
  for (size_t i = begin; i < end;) {
    size_t j = i + 1;
    while (j < end && keys[j].SameKey(keys[i])) ++j;
    if (j - i > 1 && keys[i].tail == kMoreThanWindow) {
      for (size_t m = i; m < j; ++m) SetKey(keys[m], texts[keys[m].text], offset + 16);
      RankTexts(keys, i, j, offset + 16, texts, rank_of, next);
    } else {
      for (size_t m = i; m < j; ++m) rank_of[keys[m].text] = next;
      ++next;
    }
    i = j;
  }
}

const std::string& SortText(const TFoundFile& f, int column) {
  return column == 3 ? f.ExtensionKey : f.Field(column);
}

}  // namespace

void FoundTextColumn::Reserve(size_t rows) {
  texts.reserve(rows);
  keys.reserve(rows);
  of_row.reserve(rows);
}

// Equal neighbours (the rows of one folder or one database lie together) share one distinct text.
// Each text is keyed as it is met, while its row is at hand.
void FoundTextColumn::Add(std::string_view text) {
  if (texts.empty() || texts.back() != text) {  // (memcmp may not be given the null of an empty view)
    keys.emplace_back();
    SetKey(keys.back(), text, 0);
    keys.back().text = static_cast<uint32_t>(texts.size());
    texts.push_back(text);
  }
  of_row.push_back(static_cast<uint32_t>(texts.size() - 1));
}

std::vector<uint32_t> FoundTextColumn::Ranks(std::vector<uint32_t>& rank_of) && {
  rank_of.resize(texts.size());
  uint32_t next = 0;
  if (!keys.empty()) RankTexts(keys, 0, keys.size(), 0, texts, rank_of, next);
  std::vector<uint32_t> ranks = std::move(of_row);
  for (uint32_t& r : ranks) r = rank_of[r];
  *this = {};
  return ranks;
}

namespace {

// Ranks of numbers: row numbers sorted stably by value, eleven bits a pass from the lowest, skipping
// the passes whose digit is the same in every value (sizes and times leave the upper ones alike).
// `rows` and `other` are buffers of the caller.
std::vector<uint32_t> NumberRanks(const std::vector<int64_t>& values, std::vector<uint32_t>& rows,
                                  std::vector<uint32_t>& other) {
  constexpr int kBits = 11, kPasses = 6;
  constexpr size_t kBuckets = size_t{1} << kBits;
  // Flipped to an unsigned order that keeps negative values first.
  auto key = [&](uint32_t row) { return static_cast<uint64_t>(values[row]) ^ (uint64_t{1} << 63); };
  std::vector<uint32_t> counts(kPasses * kBuckets, 0);
  for (size_t i = 0; i < values.size(); ++i)
    for (int d = 0; d < kPasses; ++d)
      ++counts[d * kBuckets + ((key(static_cast<uint32_t>(i)) >> (d * kBits)) & (kBuckets - 1))];
  rows.resize(values.size());
  other.resize(values.size());
  std::iota(rows.begin(), rows.end(), uint32_t{0});
  for (int d = 0; d < kPasses; ++d) {
    uint32_t* place = &counts[d * kBuckets];
    if (std::any_of(place, place + kBuckets, [&](uint32_t c) { return c == values.size(); })) continue;
    uint32_t sum = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
      const uint32_t c = place[b];
      place[b] = sum;
      sum += c;
    }
    for (uint32_t row : rows) other[place[(key(row) >> (d * kBits)) & (kBuckets - 1)]++] = row;
    rows.swap(other);
  }
  std::vector<uint32_t> ranks(values.size());
  uint32_t rank = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && key(rows[i]) != key(rows[i - 1])) ++rank;
    ranks[rows[i]] = rank;
  }
  return ranks;
}

}  // namespace

std::vector<uint32_t> FoundNumberRanks(const std::vector<int64_t>& values) {
  std::vector<uint32_t> a, b;
  return NumberRanks(values, a, b);
}

std::vector<uint32_t> FoundColumnRanks(const std::vector<TFoundFile>& rows, int column) {
  switch (column) {
    case 1:
    case 2:
    case 3:
    case 6: {
      FoundTextColumn texts;
      texts.Reserve(rows.size());
      for (const TFoundFile& f : rows) texts.Add(SortText(f, column));
      std::vector<uint32_t> scratch;
      return std::move(texts).Ranks(scratch);
    }
    case 4:
    case 5: {
      std::vector<int64_t> values(rows.size());
      for (size_t i = 0; i < rows.size(); ++i)
        values[i] = ParseInt64(column == 4 ? rows[i].SizeBytes : rows[i].ModifiedSeconds);
      std::vector<uint32_t> a, b;
      return NumberRanks(values, a, b);
    }
    default:
      return {};
  }
}

namespace {

// The counting sort, in buffers that a grid keeps from one sort to the next.
void SortByRanks(std::vector<uint32_t>& order, const std::vector<uint32_t>& ranks, bool descending,
                 std::vector<uint32_t>& rank_at, std::vector<uint32_t>& place,
                 std::vector<uint32_t>& sorted) {
  if (order.size() < 2 || ranks.empty()) return;
  rank_at.resize(order.size());
  uint32_t top = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    rank_at[i] = ranks[order[i]];
    top = std::max(top, rank_at[i]);
  }
  // Where the first row of each rank goes: after every lower rank, or every higher one descending.
  place.assign(size_t{top} + 1, 0);
  for (uint32_t r : rank_at) ++place[r];
  uint32_t sum = 0;
  for (size_t k = 0; k < place.size(); ++k) {
    uint32_t& slot = place[descending ? place.size() - 1 - k : k];
    const uint32_t count = slot;
    slot = sum;
    sum += count;
  }
  sorted.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[place[rank_at[i]]++] = order[i];
  order.swap(sorted);
}

}  // namespace

void SortOrderByRanks(std::vector<uint32_t>& order, const std::vector<uint32_t>& ranks, bool descending) {
  std::vector<uint32_t> rank_at, place, sorted;
  SortByRanks(order, ranks, descending, rank_at, place, sorted);
}

bool FoundSortKeys::Sort(const std::vector<TFoundFile>& rows, int column, bool descending,
                         std::vector<uint32_t>& order) {
  const std::vector<uint32_t>* ranks = Ranks(rows, column);
  if (ranks == nullptr) return false;
  SortByRanks(order, *ranks, descending, rank_at_, place_, sorted_);
  return true;
}

void FoundSortKeys::Clear() {
  for (auto& r : ranks_) std::vector<uint32_t>().swap(r);
  made_.fill(false);
  for (auto& t : texts_) t = {};
  std::vector<int64_t>().swap(sizes_);
  std::vector<int64_t>().swap(modified_);
  sizes_made_ = prepared_ = false;
}

void FoundSortKeys::Prepare(const std::vector<TFoundFile>& rows) {
  Clear();
  for (int c : kTextColumns) texts_[static_cast<size_t>(c)].Reserve(rows.size());
  sizes_.resize(rows.size());
  modified_.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TFoundFile& f = rows[i];
    for (int c : kTextColumns) texts_[static_cast<size_t>(c)].Add(SortText(f, c));
    sizes_[i] = ParseInt64(f.SizeBytes);
    modified_[i] = ParseInt64(f.ModifiedSeconds);
  }
  sizes_made_ = prepared_ = true;
  // The sorts' buffers, touched now: fresh memory costs a page fault per page at first use.
  rank_at_.assign(rows.size(), 0);
  sorted_.assign(rows.size(), 0);
  place_.assign(rows.size() + 1, 0);
}

const std::vector<uint32_t>* FoundSortKeys::Ranks(const std::vector<TFoundFile>& rows, int column) {
  if (column < 1 || column > 6) return nullptr;
  const auto c = static_cast<size_t>(column);
  if (!made_[c]) {
    if (!prepared_)
      ranks_[c] = FoundColumnRanks(rows, column);
    else if (column == 4)
      ranks_[c] = NumberRanks(sizes_, rank_at_, sorted_);
    else if (column == 5)
      ranks_[c] = NumberRanks(std::exchange(modified_, {}), rank_at_, sorted_);
    else
      ranks_[c] = std::move(texts_[c]).Ranks(place_);
    made_[c] = true;
  }
  return &ranks_[c];
}

const std::vector<int64_t>& FoundSortKeys::Sizes(const std::vector<TFoundFile>& rows) {
  if (!sizes_made_) {
    sizes_.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) sizes_[i] = ParseInt64(rows[i].SizeBytes);
    sizes_made_ = true;
  }
  return sizes_;
}

}  // namespace quelstor
