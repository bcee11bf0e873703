// The name index of a database, RealName.dbn beside its index pair: which parts of the item file can
// hold a name that contains a given piece of text, so that a search reads only those parts. It is an
// accelerator and nothing more: a search without it (or with one that does not fit the pair) reads
// the whole item file and finds the same hits in the same order.
//
// The item file is cut into blocks of whole lines (about kNameIndexBlockBytes each). For every
// trigram (three bytes) of a name, folded as the matcher folds (ASCII letters only, FoldAscii), the
// file lists the blocks whose names hold it, the name being what a search reads from the line (up to
// the second field separator). Blocks listed under kAlwaysKey, if any, are visited by every search.
//
// Layout, every number little-endian:
//   header (kNameIndexHeaderBytes)
//     0  "QELNIDX1"
//     8  item file:   u64 size, u64 inode, i64 mtime in nanoseconds
//    32  folder file: u64 size, u64 inode, i64 mtime in nanoseconds
//    56  u64 item lines (records, the header line not counted)
//    64  u64 blocks
//    72  u64 folder lines
//    80  u64 folder sample step (every step-th folder line has its offset kept; > 0)
//    88  u64 directory entries
//    96  u64 bytes of postings
//   104  zeros up to kNameIndexHeaderBytes
//   blocks      (blocks + 1) x {u64 byte offset in the item file, u64 number of its first line};
//               the last entry is the end: the item file's size and the number of lines
//   samples     ceil(folder lines / step) x u64: byte offset of folder line k x step
//   directory   entries x {u32 key, u32 blocks listed, u64 offset into the postings}, rising keys;
//               a key is b0 << 16 | b1 << 8 | b2 of the folded trigram, or kAlwaysKey
//   postings    per key: the first block number, then the gaps to the next (each > 0), LEB128
//
// The file is written together with its pair and names the pair's sizes, inodes and modification
// times; a reader uses it only when the pair it opened has exactly those, so a pair replaced by an
// import, an older build or any other writer simply makes it unused until the next indexing.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "search/wildcard.h"

namespace quelstor {

inline constexpr std::string_view kNameIndexExt = ".dbn";
inline constexpr std::string_view kNameIndexMagic = "QELNIDX1";
inline constexpr size_t kNameIndexHeaderBytes = 128;
inline constexpr size_t kNameIndexBlockBytes = 4096;
inline constexpr uint64_t kNameIndexFolderStep = 32;
inline constexpr uint32_t kAlwaysKey = 0x01000000;

inline std::string NameIndexPath(const std::string& databases_folder, std::string_view real_name) {
  return databases_folder + std::string(real_name) + std::string(kNameIndexExt);
}

inline uint32_t TrigramKey(const char* p) {
  return uint32_t{FoldAscii(static_cast<unsigned char>(p[0]))} << 16 |
         uint32_t{FoldAscii(static_cast<unsigned char>(p[1]))} << 8 |
         uint32_t{FoldAscii(static_cast<unsigned char>(p[2]))};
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
