// The name index of a database, RealName.dbn beside its index pair: which parts of the item file can
// hold a name that contains a given piece of text, so that a search reads only those parts. It is an
// accelerator and nothing more: a search without it (or with one that does not fit the pair) reads
// the whole item file and finds the same hits in the same order.
//
// The item file is cut into blocks of whole lines (about kNameIndexBlockBytes each). For every
// trigram (three bytes) of a name, lowered as the matcher lowers (AsciiLower, ASCII letters only), the
// file lists the blocks whose names hold it, the name being the one a search matches (ItemHead,
// index_format.h). Under the same trigram with kPathKeyBit set it lists the blocks holding an item
// whose folder path (the path of its folder line, as a search reads it) holds the trigram, so that
// path words narrow a search as names do; the header's flag kPathKeysListed says those lists are
// there (without it, path words narrow nothing). A trigram of a name that holds an upper-case ASCII
// letter is also listed as written, under its unlowered key with kExactKeyBit set, so that a search
// where letter case counts narrows to the blocks holding exactly those letters (a name of "canon"
// in every block no longer hides the one block with "CANON"); the flag kExactKeysListed says those
// lists are there. A trigram without upper-case letters has no such list: its lowered list holds
// every block where it is written so. Blocks listed under kAlwaysKey, if any, are visited by every
// search.
//
// Layout, every number little-endian:
//   header (kNameIndexHeaderBytes)
//     0  "QELNIDX3" (the older "QELNIDX2", without path lists, is not read: such a search reads
//        the whole item file until the database is indexed again)
//     8  item file:   u64 size, u64 inode, i64 mtime in nanoseconds
//    32  folder file: u64 size, u64 inode, i64 mtime in nanoseconds
//    56  u64 item lines (records, the header line not counted)
//    64  u64 blocks
//    72  u64 folder lines
//    80  u64 folder sample step (every step-th folder line has its offset kept; > 0)
//    88  u64 directory entries
//    96  u64 bytes of postings
//   104  u64 flags: kPathKeysListed, kExactKeysListed (a reader that meets a flag it does not know
//        leaves the file unused)
//   112  u64 check of the blocks section
//   120  u64 check of the samples section
//   128  u64 check of the directory
//   136  u64 check of header bytes [0, 136)
//   blocks      (blocks + 1) x {u64 byte offset in the item file, u64 number of its first line};
//               the last entry is the end: the item file's size and the number of lines
//   samples     ceil(folder lines / step) x u64: byte offset of folder line k x step
//   directory   entries x {u32 key, u32 blocks listed, u64 offset into the postings, u64 check of the
//               list}, rising keys and offsets; a key is b0 << 16 | b1 << 8 | b2 of the folded
//               trigram (| kPathKeyBit for a folder path's; the unlowered trigram | kExactKeyBit for
//               a name's as written), or kAlwaysKey; a list runs to the next
//               entry's offset (the last to the end)
//   postings    per key: the first block number, then the gaps to the next (each > 0), LEB128
//
// Every byte is under a check (NameIndexCheck): the header, the blocks, the samples and the directory
// are checked when the file is opened, a list of the postings when a search decodes it, so that a
// search pays only for what it reads. A list that lies (a flipped bit, a list cut down to one block)
// would make a search skip blocks that hold hits without a sign; with the checks, damage found at
// open makes the whole index unused (the search reads the whole item file), and a damaged list
// narrows nothing (the search reads what the other, whole, lists leave, or everything).
//
#pragma once

#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text_util.h"

namespace quelstor {

inline constexpr std::string_view kNameIndexExt = ".dbn";
inline constexpr std::string_view kNameIndexMagic = "QELNIDX3";
inline constexpr size_t kNameIndexHeaderBytes = 144;
inline constexpr size_t kNameIndexBlockBytes = 4096;
inline constexpr uint64_t kNameIndexFolderStep = 32;
inline constexpr uint32_t kAlwaysKey = 0x01000000;
inline constexpr uint32_t kPathKeyBit = 0x02000000;
inline constexpr uint32_t kExactKeyBit = 0x04000000;
inline constexpr size_t kNameIndexFlagsAt = 104;
inline constexpr uint64_t kPathKeysListed = 1;
inline constexpr uint64_t kExactKeysListed = 2;
inline constexpr size_t kNameIndexChecksAt = 112;  // the three section checks, then the header's
inline constexpr size_t kNameIndexEntryBytes = 24;
static_assert(kNameIndexChecksAt + 4 * 8 == kNameIndexHeaderBytes);

inline std::string NameIndexPath(const std::string& databases_folder, std::string_view real_name) {
  return databases_folder + std::string(real_name) + std::string(kNameIndexExt);
}

// The key of the trigram at `p`; a name index built while reading a name byte by byte rolls the same
// key along it (NextTrigramKey).
inline uint32_t NextTrigramKey(uint32_t key, char next) {
  return (key << 8 | static_cast<unsigned char>(AsciiLower(next))) & 0xFFFFFF;
}
inline uint32_t TrigramKey(const char* p) {
  return NextTrigramKey(NextTrigramKey(NextTrigramKey(0, p[0]), p[1]), p[2]);
}
// The same key of the bytes as they are, unlowered (without kExactKeyBit).
inline uint32_t NextExactTrigramKey(uint32_t key, char next) {
  return (key << 8 | static_cast<unsigned char>(next)) & 0xFFFFFF;
}
inline uint32_t ExactTrigramKey(const char* p) {
  return NextExactTrigramKey(NextExactTrigramKey(NextExactTrigramKey(0, p[0]), p[1]), p[2]);
}
// The key whose list holds every block with a name that writes a trigram exactly so, given its
// unlowered and lowered keys: its own list (kExactKeyBit) when it holds an upper-case letter, else
// the lowered list, which holds every block that writes it in lower case.
inline uint32_t ExactListKey(uint32_t exact, uint32_t folded) {
  return exact == folded ? folded : exact | kExactKeyBit;
}

// The check of `n` bytes: four independent lanes over 8-byte words (several gigabytes a second, so
// checking the sections at open costs far less than the search), then the lanes and the length
// mixed. Each step is a bijection of the word and of the lane, so a change confined to one word
// always changes the check; any other damage goes unseen with a chance of about 2^-64.
inline uint64_t NameIndexCheck(const void* data, size_t n) {
  constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;
  auto word = [](const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
  };
  auto step = [](uint64_t h, uint64_t w) { return std::rotl(h ^ w * kMul2, 31) * kMul1; };
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t a = kMul1, b = kMul2, c = ~kMul1, d = ~kMul2;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    a = step(a, word(p + i));
    b = step(b, word(p + i + 8));
    c = step(c, word(p + i + 16));
    d = step(d, word(p + i + 24));
  }
  for (; i + 8 <= n; i += 8) a = step(a, word(p + i));
  if (i < n) {
    unsigned char tail[8] = {};
    std::memcpy(tail, p + i, n - i);
    b = step(b, word(tail));
  }
  uint64_t h = step(step(step(step(n, a), b), c), d);
  h ^= h >> 33;
  h *= kMul2;
  h ^= h >> 29;
  return h;
}

// What a name index says about the file it was built from.
struct PairFileStamp {
  uint64_t size = 0, inode = 0;
  int64_t mtime_ns = 0;
  bool operator==(const PairFileStamp&) const = default;
};

// The stamp of the open file `fd`; false when it cannot be read. The writer records it, a search
// compares it.
inline bool StampOf(int fd, PairFileStamp& stamp) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace quelstor
