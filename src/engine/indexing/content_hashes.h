// Content hashes of a database's files (RealName.dbh, a side file: indexing/side_files.h), made while
// indexing when the database's options ask for them. Each file record gets an XXH3-128 of its bytes,
// together with the size, modification time (ns) and inode the file had when it was read; a later run
// takes the hash over for a file whose three are unchanged, without reading it, so a re-index of an
// unchanged disk reads no file contents. A file that cannot be read is marked as such, with the
// reason, never given a guessed hash. Links ("A") and folders get no entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "indexing/side_files.h"

namespace quelstor {

inline constexpr std::string_view kHashFileExt = ".dbh";
inline constexpr std::string_view kHashFileKind = "hashes";

struct ContentHash {
  uint64_t high = 0, low = 0;
  bool operator==(const ContentHash&) const = default;
  auto operator<=>(const ContentHash&) const = default;
};

// What the side file keeps for one file record.
struct FileHashEntry {
  enum class State : uint8_t { kHashed = 1, kUnreadable = 2 };
  State state = State::kHashed;
  uint64_t size = 0;     // bytes read (kHashed) or the size seen (kUnreadable)
  int64_t mtime_ns = 0;  // of the file when it was read
  uint64_t inode = 0;
  ContentHash hash;  // kHashed
  int error = 0;     // kUnreadable: the errno of opening or reading
  bool operator==(const FileHashEntry&) const = default;
};

inline constexpr size_t kHashBlobSize = 1 + 8 + 8 + 8 + 16 + 4;
std::string HashBlob(const FileHashEntry& e);
// None for a blob of another size or an unknown state.
std::optional<FileHashEntry> ParseHashBlob(std::string_view blob);

// Hashes one open file from its start, in large reads, checking `stop` between reads; counts the
// bytes read. None when a read fails (errno in `error`) or on a stop (`error` 0).
std::optional<ContentHash> HashOpenFile(int fd, const std::atomic<bool>& stop, int& error);

// The pass for indexing_run's list.
const SidePass& ContentHashPass();

// Bytes of file contents the hash pass has read in this process, and files it opened: for tests that
// check what a run read, and for the benchmark.
uint64_t HashedBytesRead();
uint64_t HashedFilesRead();

// The hashes of one database, read for the copies questions: the hash of item record `ordinal` when its
// entry is hashed and its size is `size` (a file that changed between the walk and the read has no
// usable hash).
class DatabaseHashes {
 public:
  // False (and no hashes) when the side file is missing or belongs to another pair.
  bool Open(const std::string& databases_folder, const std::string& real_name);
  // Entries must be asked in rising ordinal order for the cheap path; any order works.
  std::optional<ContentHash> Of(uint32_t ordinal, int64_t size);

 private:
  SideFileReader reader_;
  size_t cursor_ = 0;
};

}  // namespace quelstor
