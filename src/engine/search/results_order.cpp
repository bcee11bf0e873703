#include "search/results_order.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/database_entry.h"

namespace quelstor {

namespace {

// Sixteen bytes of a text from `offset` on, folded as CompareTextA folds them and packed big-endian,
// so that comparing the words compares the bytes. A text that ends inside the window is padded with
// zero bytes, and `tail` (the bytes left, 17 for "more than 16") tells the padding from a NUL byte:
// of two texts with equal words the one with fewer bytes left is a prefix of the other and comes
// first. Equal words with tail 17 say only that the next sixteen bytes must decide.
struct TextKey {
  uint64_t high = 0, low = 0;
  uint32_t tail = 0;
  uint32_t text = 0;  // which distinct text

  bool operator<(const TextKey& o) const { return std::tie(high, low, tail) < std::tie(o.high, o.low, o.tail); }
  bool SameKey(const TextKey& o) const { return high == o.high && low == o.low && tail == o.tail; }
};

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

void SetKey(TextKey& key, std::string_view text, size_t offset) {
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
void RankTexts(std::vector<TextKey>& keys, size_t begin, size_t end, size_t offset,
               const std::vector<std::string_view>& texts, std::vector<uint32_t>& rank_of, uint32_t& next) {
  const auto first = keys.begin() + static_cast<std::ptrdiff_t>(begin);
  const auto last = keys.begin() + static_cast<std::ptrdiff_t>(end);
  // Many rows share a long beginning (one folder, one database): then there is nothing to sort.
  if (!std::all_of(first + 1, last, [&](const TextKey& k) { return k.SameKey(*first); })) std::sort(first, last);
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

std::vector<uint32_t> TextRanks(const std::vector<TFoundFile>& rows, int column) {
  // Equal neighbours (the rows of one folder or one database lie together) share one distinct text.
  // Each text is keyed as it is met, while its row is at hand.
  std::vector<std::string_view> texts;
  std::vector<TextKey> keys;
  std::vector<uint32_t> ranks(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& text = SortText(rows[i], column);
    if (texts.empty() || texts.back().size() != text.size() ||
        std::memcmp(texts.back().data(), text.data(), text.size()) != 0) {
      keys.emplace_back();
      SetKey(keys.back(), text, 0);
      keys.back().text = static_cast<uint32_t>(texts.size());
      texts.emplace_back(text);
    }
    ranks[i] = static_cast<uint32_t>(texts.size() - 1);
  }
  std::vector<uint32_t> rank_of(texts.size());
  uint32_t next = 0;
  if (!keys.empty()) RankTexts(keys, 0, keys.size(), 0, texts, rank_of, next);
  for (uint32_t& r : ranks) r = rank_of[r];
  return ranks;
}

// Stable sort of (key, row) pairs by key: eleven bits a pass from the lowest, skipping the passes
// whose digit is the same in every key (sizes and times leave the upper ones alike).
void RadixSort(std::vector<std::pair<uint64_t, uint32_t>>& items) {
  constexpr int kBits = 11, kPasses = 6;
  constexpr size_t kBuckets = size_t{1} << kBits;
  std::vector<uint32_t> counts(kPasses * kBuckets, 0);
  for (const auto& item : items)
    for (int d = 0; d < kPasses; ++d) ++counts[d * kBuckets + ((item.first >> (d * kBits)) & (kBuckets - 1))];
  std::vector<std::pair<uint64_t, uint32_t>> other(items.size());
  for (int d = 0; d < kPasses; ++d) {
    uint32_t* place = &counts[d * kBuckets];
    if (std::any_of(place, place + kBuckets, [&](uint32_t c) { return c == items.size(); })) continue;
    uint32_t sum = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
      const uint32_t c = place[b];
      place[b] = sum;
      sum += c;
    }
    for (const auto& item : items) other[place[(item.first >> (d * kBits)) & (kBuckets - 1)]++] = item;
    items.swap(other);
  }
}

std::vector<uint32_t> NumberRanks(const std::vector<TFoundFile>& rows, int column) {
  // The value flipped to an unsigned order that keeps negative values first, beside its row.
  std::vector<std::pair<uint64_t, uint32_t>> keyed(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& text = column == 4 ? rows[i].SizeBytes : rows[i].ModifiedSeconds;
    keyed[i] = {static_cast<uint64_t>(ParseInt64(text)) ^ (uint64_t{1} << 63), static_cast<uint32_t>(i)};
  }
  RadixSort(keyed);
  std::vector<uint32_t> ranks(rows.size());
  uint32_t rank = 0;
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i > 0 && keyed[i].first != keyed[i - 1].first) ++rank;
    ranks[keyed[i].second] = rank;
  }
  return ranks;
}

}  // namespace

std::vector<uint32_t> FoundColumnRanks(const std::vector<TFoundFile>& rows, int column) {
  switch (column) {
    case 1:
    case 2:
    case 3:
    case 6:
      return TextRanks(rows, column);
    case 4:
    case 5:
      return NumberRanks(rows, column);
    default:
      return {};
  }
}

namespace {

// The counting sort, in buffers that a grid keeps from one sort to the next.
void SortByRanks(std::vector<uint32_t>& order, const std::vector<uint32_t>& ranks, bool descending,
                 std::vector<uint32_t>& rank_at, std::vector<uint32_t>& place, std::vector<uint32_t>& sorted) {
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
  std::vector<int64_t>().swap(sizes_);
  sizes_made_ = false;
  for (auto* scratch : {&rank_at_, &place_, &sorted_}) std::vector<uint32_t>().swap(*scratch);
}

const std::vector<uint32_t>* FoundSortKeys::Ranks(const std::vector<TFoundFile>& rows, int column) {
  if (column < 1 || column > 6) return nullptr;
  const auto c = static_cast<size_t>(column);
  if (!made_[c]) {
    ranks_[c] = FoundColumnRanks(rows, column);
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
