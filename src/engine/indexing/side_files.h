// Side files: something kept per item record of a database, in a file of its own beside the index pair
// (RealName + a suffix of the kind: ".dbh" content hashes, ".dbq" stored previews).
//
// A side file is only ever read together with the pair it was made for. Its header records that pair's
// fingerprint (the size and an XXH3-64 of the bytes of each of the two files) and the stamps the two
// files had when it was written (size, inode, modification time in ns). A reader first compares the
// stamps (cheap: two fstat calls); when they differ (a pair copied or imported since) it hashes the pair
// and compares the fingerprint. A side file that matches neither way belongs to another pair and is
// not used at all: an index replaced by hand, by an import or by an older program that did not know the
// side file leaves it stale, never wrong. (The stamps alone would be fooled by a pair rewritten in place
// at the same size within one tick of the file system's clock; every writer of a pair here puts a new
// file in place by a rename, which gives it a new inode.)
//
// Layout (little-endian):
//   header, 128 bytes:
//     "QELSIDE1", kind (8 bytes, zero padded), item record count (u64), entry count (u64),
//     index offset (u64), pair fingerprint (4 x u64), item stamp, folder stamp (3 x u64 each),
//     XXH3-64 of the header's first 120 bytes and of the index (u64)
//   blobs, one after the other;
//   index: one 24-byte entry per blob: item ordinal (u32), length (u32), offset (u64), XXH3-64 of the blob
//   (u64); ordinals strictly increasing, every blob inside the file.
// The index and header are checked on open; each blob is checked when it is read, so a reader of one
// preview does not read the whole file.
//
// A side file is made by a side pass at the end of an indexing run: after the new pair is finished (in
// its temporaries) and before it is swapped in. The pass reads the new pair record by record, may reuse
// what the old side file held for the same path (when the old side file belonged to the old pair), and
// writes a new side file as a temporary that goes in with the pair through the same journal
// (IndexFileWriter::SwapIn's `also`). When a database's option for a pass is off, the old side file is
// removed in that same swap. Delete Database removes side files with the pair.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/database_options_file.h"
#include "core/result.h"
#include "format/name_index_format.h"
#include "indexing/index_writer.h"

namespace quelstor {

// What makes a pair this pair, whatever file it is held in now.
struct PairFingerprint {
  uint64_t item_size = 0, item_hash = 0, folder_size = 0, folder_hash = 0;
  bool operator==(const PairFingerprint&) const = default;
};

// One item record of a pair, as a pass sees it. `folder` is the folder path as stored (ending in "/").
struct PairRecord {
  uint32_t ordinal = 0;  // 0 for the first item record after the header
  std::string_view folder;
  std::string_view name;
  char type = 0;
  int64_t size = 0;
  int64_t modified = 0;  // as stored: local wall-clock Unix seconds
};

// A finished pair read from its two files (mapped, read-only), with its fingerprint and stamps.
class PairView {
 public:
  PairView();
  ~PairView();
  PairView(const PairView&) = delete;
  PairView& operator=(const PairView&) = delete;

  // Maps both files and computes the fingerprint; an error when either cannot be read.
  Status Open(const std::string& items_path, const std::string& folders_path);
  const PairFingerprint& fingerprint() const { return fingerprint_; }
  const PairFileStamp& item_stamp() const { return item_stamp_; }
  const PairFileStamp& folder_stamp() const { return folder_stamp_; }
  // Item records (lines after the header), damaged lines included, so that ordinals are line numbers.
  uint32_t record_count() const { return record_count_; }
  // Calls `fn` for every item record in order, damaged lines skipped (their ordinal is not given);
  // stops early when `fn` answers false, and then answers false itself.
  bool ForEach(const std::function<bool(const PairRecord&)>& fn) const;

 private:
  struct Mapping;
  std::unique_ptr<Mapping> items_, folders_;
  std::vector<std::string_view> folder_paths_;  // by folder number
  PairFingerprint fingerprint_;
  PairFileStamp item_stamp_, folder_stamp_;
  uint32_t record_count_ = 0;
};

// The fingerprint of the pair in `items_path` and `folders_path`, hashing both files.
Result<PairFingerprint> FingerprintOfPair(const std::string& items_path, const std::string& folders_path);

// Writes a new side file as a temporary beside `target`. Entries come in rising ordinal order; an
// entry out of order or past the pair's record count is an error at Finish.
class SideFileWriter {
 public:
  SideFileWriter();
  ~SideFileWriter();  // discards an unfinished temporary
  SideFileWriter(const SideFileWriter&) = delete;
  SideFileWriter& operator=(const SideFileWriter&) = delete;

  Status Open(const std::string& target, std::string_view kind, const PairView& pair);
  void Add(uint32_t ordinal, std::string_view blob);
  // The finished temporary, for a swap; the writer then holds nothing.
  Result<TemporaryFile> Finish();
  void Discard();
  uint64_t entry_count() const { return index_.size() / kIndexEntrySize; }

  static constexpr size_t kIndexEntrySize = 24;

 private:
  void Flush();
  TemporaryFile tmp_;
  std::string kind_;
  PairFingerprint pair_;
  PairFileStamp item_stamp_, folder_stamp_;
  uint32_t record_count_ = 0;
  int64_t last_ordinal_ = -1;
  uint64_t offset_ = 0;  // where the next blob goes
  std::string buf_, index_;
  Status error_;
};

// Reads a side file. Open and Parse answer false for a file that is missing, damaged, of another kind
// or of another pair; nothing of such a file is used.
class SideFileReader {
 public:
  SideFileReader();
  ~SideFileReader();
  SideFileReader(SideFileReader&&) noexcept;
  SideFileReader& operator=(SideFileReader&&) noexcept;

  // The side file at `path` of the pair whose files are `items_path` and `folders_path` (the stamps
  // first, the fingerprint when they differ).
  bool Open(const std::string& path, std::string_view kind, const std::string& items_path,
            const std::string& folders_path);
  // The same against a pair already read.
  bool Open(const std::string& path, std::string_view kind, const PairView& pair);
  // Checks `bytes` (kept by the caller for the reader's life) as a side file of `kind`; `pair` (when
  // given) must be its fingerprint. For the fuzz target and for tests.
  bool Parse(std::string_view bytes, std::string_view kind, const PairFingerprint* pair);

  const PairFingerprint& fingerprint() const { return fingerprint_; }
  uint32_t record_count() const { return record_count_; }
  size_t entry_count() const { return entries_; }
  uint32_t OrdinalAt(size_t i) const;
  // The blob of entry `i`; none when its check fails.
  std::optional<std::string_view> BlobAt(size_t i) const;
  // The blob kept for item record `ordinal`; none when there is none or its check fails.
  std::optional<std::string_view> Find(uint32_t ordinal) const;

 private:
  bool ParseHeader(std::string_view bytes, std::string_view kind);
  struct Mapping;
  std::unique_ptr<Mapping> map_;
  std::string_view bytes_;
  const unsigned char* index_ = nullptr;
  size_t entries_ = 0;
  uint32_t record_count_ = 0;
  PairFingerprint fingerprint_;
  PairFileStamp item_stamp_, folder_stamp_;
};

// What the old side file held, by path: for a pass to reuse what has not changed. Empty when the old
// pair or its side file is missing, or when the side file did not belong to the old pair.
class OldSideEntries {
 public:
  OldSideEntries();
  ~OldSideEntries();
  // Reads the old pair's records and keeps, for each that has a blob, a 64-bit hash of its path.
  void Load(const PairView* old_pair, const std::string& side_path, std::string_view kind);
  // The old blob of the entry at `folder` + `name` (stored forms), when there was one. Asked in the
  // old pair's order (the usual case: a re-index walks the same tree the same way), each answer is
  // the entry after the last one found; otherwise a search. Not for use from two threads at once.
  std::optional<std::string_view> Find(std::string_view folder, std::string_view name) const;
  size_t size() const { return order_.size(); }

 private:
  struct Entry {
    uint64_t path_hash;
    uint32_t index;  // into the side file's entries
    bool shared;     // another old entry has the same path (a damaged pair): no basis for reuse
  };
  SideFileReader reader_;
  std::vector<Entry> order_;                         // in the old pair's record order
  std::vector<std::pair<uint64_t, uint32_t>> keys_;  // path hash, position in order_; sorted
  mutable size_t next_ = 0;                          // in order_: where the next answer is expected
};

// 64-bit hash of an entry's path (folder path as stored + name), as OldSideEntries keys it.
uint64_t EntryPathHash(std::string_view folder, std::string_view name);

// What a pass is handed.
struct SidePassInput {
  const std::string& databases_folder;
  const std::string& real_name;
  const DatabaseSwitches& switches;
  const PairView& new_pair;              // the finished temporaries of the run
  const OldSideEntries& old_entries;     // the old side file of this pass, by path
  std::function<void()> pump;            // let the event loop run now and then; may be empty
  std::function<bool()> stop_requested;  // the user's Stop; may be empty
  // What the walk saw of each item record (inode, time in ns), by ordinal, when the run kept it; null or
  // of another length when not.
  const std::vector<ItemStamp>* item_stamps = nullptr;
};

// One kind of side file. A pass is stateless: the same object serves every run.
class SidePass {
 public:
  virtual ~SidePass() = default;
  virtual std::string_view suffix() const = 0;  // ".dbh"
  virtual std::string_view kind() const = 0;    // at most 8 bytes, written in the header
  // Whether the database wants this side file.
  virtual bool Wanted(const DatabaseSwitches& switches) const = 0;
  // Adds the entries of the new side file to `out` in ordinal order. Once `in.stop_requested` answers
  // true it reads nothing new (no file contents, no decoding) but still carries over what the old side
  // file holds for unchanged entries, sets `stopped`, and finishes: a Stop never loses what was known,
  // and a later run goes on from there.
  virtual Status Fill(const SidePassInput& in, SideFileWriter& out, bool& stopped) const = 0;
};

// The side file of `real_name` with `suffix`.
std::string SideFilePath(const std::string& databases_folder, std::string_view real_name,
                         std::string_view suffix);

// What the passes of one run produced, for the swap.
struct SidePassesResult {
  std::vector<TemporaryFile> files;   // new side files, finished
  std::vector<std::string> removals;  // plain names of side files to remove in the same swap
  bool stopped = false;               // the user stopped a pass
  std::vector<Error> errors;          // a pass that failed: its side file is removed instead
};

// Runs `passes` for the finished pair in `items_tmp`/`folders_tmp` (temporaries), the old pair being
// the one in place now. A pass the database does not want removes its side file when one is there.
// Nothing is read when no pass is wanted and no side file is there.
SidePassesResult RunSidePasses(const std::vector<const SidePass*>& passes,
                               const std::string& databases_folder, const std::string& real_name,
                               const DatabaseSwitches& switches, const std::string& items_tmp,
                               const std::string& folders_tmp, const std::function<void()>& pump,
                               const std::function<bool()>& stop_requested,
                               const std::vector<ItemStamp>* item_stamps = nullptr);

}  // namespace quelstor
