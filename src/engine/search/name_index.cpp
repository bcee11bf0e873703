#include "search/name_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/catalogue_file.h"

namespace quelstor {

namespace {

// Loads, not byte loops: the checks at open read every number of the sections before the postings.
uint64_t U64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

uint32_t U32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

PairFileStamp StampAt(const unsigned char* p) {
  return PairFileStamp{U64(p), U64(p + 8), static_cast<int64_t>(U64(p + 16))};
}

// a * b + c into out, false on overflow.
bool MulAdd(uint64_t a, uint64_t b, uint64_t c, uint64_t& out) {
  uint64_t m;
  return !__builtin_mul_overflow(a, b, &m) && !__builtin_add_overflow(m, c, &out);
}

}  // namespace

uint64_t FolderSamples::offset(uint64_t k) const {
  return U64(data + 8 * k);
}

NameIndex::~NameIndex() {
  Unmap();
}

void NameIndex::Unmap() {
  if (map_) munmap(map_, map_size_);
  map_ = nullptr;
  base_ = nullptr;
}

bool NameIndex::Open(const std::string& path, const PairFileStamp& items, const PairFileStamp& folders) {
  Unmap();
  // Never a FIFO, a device or a link: the search would wait on it, or trust another file.
  auto fd = OpenCatalogueFile(path);
  if (!fd) return false;
  struct stat st;
  if (fstat(*fd, &st) != 0 || st.st_size < static_cast<off_t>(kNameIndexHeaderBytes)) {
    close(*fd);
    return false;
  }
  void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, *fd, 0);
  close(*fd);
  if (m == MAP_FAILED) return false;
  map_ = m;
  map_size_ = static_cast<size_t>(st.st_size);
  if (Parse(std::string_view(static_cast<const char*>(m), map_size_), items, folders)) return true;
  Unmap();
  return false;
}

bool NameIndex::Parse(std::string_view bytes, const PairFileStamp& items, const PairFileStamp& folders) {
  base_ = nullptr;
  if (bytes.size() < kNameIndexHeaderBytes || bytes.substr(0, kNameIndexMagic.size()) != kNameIndexMagic)
    return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (U64(p + kNameIndexHeaderBytes - 8) != NameIndexCheck(p, kNameIndexHeaderBytes - 8)) return false;
  if (!(StampAt(p + 8) == items) || !(StampAt(p + 32) == folders)) return false;
  lines_ = U64(p + 56);
  blocks_ = U64(p + 64);
  const uint64_t folder_lines = U64(p + 72), step = U64(p + 80);
  entries_ = U64(p + 88);
  postings_size_ = U64(p + 96);
  const uint64_t flags = U64(p + kNameIndexFlagsAt);
  if ((flags & ~(kPathKeysListed | kExactKeysListed)) != 0) return false;  // written by a later layout
  paths_listed_ = (flags & kPathKeysListed) != 0;
  exact_listed_ = (flags & kExactKeysListed) != 0;
  size_ = bytes.size();
  // Each line takes at least one byte: counts past the files' sizes are damage, and keep the
  // arithmetic on them far from overflowing. The step may exceed a small folder file's size (one
  // short folder line), but never 2^32.
  if (step == 0 || step > UINT32_MAX || folder_lines > folders.size || blocks_ >= UINT32_MAX ||
      lines_ > items.size)
    return false;
  const uint64_t samples = folder_lines / step + (folder_lines % step != 0);
  // Every section must fit the file exactly; each product is checked before it is trusted.
  uint64_t at = kNameIndexHeaderBytes, next;
  if (!MulAdd(blocks_ + 1, 16, at, next) || next > size_) return false;
  block_table_ = p + at;
  at = next;
  if (!MulAdd(samples, 8, at, next) || next > size_) return false;
  samples_ = FolderSamples{p + at, samples, step};
  at = next;
  if (!MulAdd(entries_, kNameIndexEntryBytes, at, next) || next > size_) return false;
  directory_ = p + at;
  at = next;
  if (!MulAdd(postings_size_, 1, at, next) || next != size_) return false;
  postings_ = p + at;
  const unsigned char* checks = p + kNameIndexChecksAt;
  if (U64(checks) != NameIndexCheck(block_table_, 16 * (blocks_ + 1)) ||
      U64(checks + 8) != NameIndexCheck(samples_.data, 8 * samples) ||
      U64(checks + 16) != NameIndexCheck(directory_, kNameIndexEntryBytes * entries_))
    return false;
  if (!Consistent(items, folders)) return false;
  base_ = p;
  return true;
}

// What the checks cannot see, a file written wrong, must still never make a search skip a line that
// it would read without the index: the blocks start at the first record and end at the end of the
// item file, rising; the kept folder offsets rise within the folder file; the directory rises by key
// and by offset, and its lists tile the postings with room for their counts.
bool NameIndex::Consistent(const PairFileStamp& items, const PairFileStamp& folders) const {
  uint64_t byte = 0, line = 0;
  for (uint64_t i = 0; i <= blocks_; ++i) {
    const uint64_t b = U64(block_table_ + 16 * i), l = U64(block_table_ + 16 * i + 8);
    if (i == 0 ? (b == 0 || l != 0) : (b <= byte || l <= line)) return false;
    byte = b;
    line = l;
  }
  if (byte != items.size || line != lines_) return false;
  for (uint64_t k = 0; k < samples_.count; ++k) {
    const uint64_t offset = samples_.offset(k);
    if (offset >= folders.size || (k > 0 && offset <= samples_.offset(k - 1))) return false;
  }
  if (entries_ == 0) return postings_size_ == 0;
  for (uint64_t i = 0; i < entries_; ++i) {
    const Entry e = EntryAt(i);
    if (e.count == 0 || e.count > blocks_ || e.end < e.offset || e.end - e.offset < e.count) return false;
    if (i == 0 ? e.offset != 0 : U32(directory_ + kNameIndexEntryBytes * (i - 1)) >= e.key) return false;
  }
  return true;
}

NameIndex::Entry NameIndex::EntryAt(uint64_t i) const {
  const unsigned char* d = directory_ + kNameIndexEntryBytes * i;
  Entry e{U32(d), U32(d + 4), U64(d + 8), 0, U64(d + 16)};
  e.end = i + 1 < entries_ ? U64(d + kNameIndexEntryBytes + 8) : postings_size_;
  return e;
}

void NameIndex::Block(uint64_t i, uint64_t& begin, uint64_t& end, uint64_t& first_line,
                      uint64_t& end_line) const {
  const unsigned char* e = block_table_ + 16 * i;
  begin = U64(e);
  first_line = U64(e + 8);
  end = U64(e + 16);
  end_line = U64(e + 24);
}

bool NameIndex::Find(uint32_t key, Entry& out) const {
  uint64_t lo = 0, hi = entries_;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const uint32_t k = U32(directory_ + kNameIndexEntryBytes * mid);
    if (k == key) {
      out = EntryAt(mid);
      return true;
    }
    if (k < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}

// The list is checked as a whole before a number of it is believed, and must end where the next
// begins: a list cut down or run on is as wrong as a flipped bit.
bool NameIndex::Decode(const Entry& e, std::vector<uint32_t>& out) const {
  out.clear();
  if (e.count > blocks_ || e.offset > e.end || e.end > postings_size_ ||
      NameIndexCheck(postings_ + e.offset, e.end - e.offset) != e.check)
    return false;
  out.reserve(e.count);
  const unsigned char* p = postings_ + e.offset;
  const unsigned char* end = postings_ + e.end;
  uint64_t value = 0;
  for (uint32_t n = 0; n < e.count; ++n) {
    uint64_t v = 0;
    int shift = 0;
    for (;;) {
      if (p == end || shift > 28) return false;
      const unsigned char b = *p++;
      v |= uint64_t{b & 0x7fu} << shift;
      shift += 7;
      if (!(b & 0x80)) break;
    }
    if (n > 0 && v == 0) return false;  // the list must rise
    value = n == 0 ? v : value + v;
    if (value >= blocks_) return false;
    out.push_back(static_cast<uint32_t>(value));
  }
  return p == end;
}

std::optional<std::vector<uint32_t>> NameIndex::BlocksHolding(std::string_view literal,
                                                              bool exact_case) const {
  return Blocks(literal, exact_case && exact_listed_ ? kExactKeyBit : 0);
}

std::optional<std::vector<uint32_t>> NameIndex::BlocksOnPath(std::string_view word) const {
  if (!paths_listed_) return std::nullopt;
  return Blocks(word, kPathKeyBit);
}

std::optional<std::vector<uint32_t>> NameIndex::Blocks(std::string_view literal, uint32_t key_bits) const {
  if (!base_ || literal.size() < 3) return std::nullopt;
  std::vector<uint32_t> keys;
  for (size_t i = 0; i + 3 <= literal.size(); ++i) {
    const uint32_t folded = TrigramKey(literal.data() + i);
    keys.push_back(key_bits == kExactKeyBit ? ExactListKey(ExactTrigramKey(literal.data() + i), folded)
                                            : folded | key_bits);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<Entry> lists;
  std::vector<uint32_t> result, list, both;
  for (uint32_t key : keys) {
    Entry e;
    if (!Find(key, e)) {
      lists.clear();  // no name holds this trigram: only the always-visited blocks can match
      break;
    }
    lists.push_back(e);
  }
  // Rarest first: the intersection shrinks fastest. Once a few blocks are left, reading them costs
  // less than decoding a long list that might cut one more.
  std::sort(lists.begin(), lists.end(), [](const Entry& a, const Entry& b) { return a.count < b.count; });
  for (size_t i = 0; i < lists.size(); ++i) {
    if (i > 0 && (result.size() <= 4 || lists[i].count > blocks_ / 2 || lists[i].count / 64 > result.size()))
      break;
    if (!Decode(lists[i], i == 0 ? result : list)) return std::nullopt;
    if (i == 0) continue;
    both.clear();
    std::set_intersection(result.begin(), result.end(), list.begin(), list.end(), std::back_inserter(both));
    result.swap(both);
  }
  Entry always;
  if (Find(kAlwaysKey, always)) {
    if (!Decode(always, list)) return std::nullopt;
    both.clear();
    std::set_union(result.begin(), result.end(), list.begin(), list.end(), std::back_inserter(both));
    result.swap(both);
  }
  return result;
}

}  // namespace quelstor
