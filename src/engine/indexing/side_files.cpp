/*
 * Writes and reads side files, which hold blobs for item lines of an index pair. PairView maps the
 * pair, hashes both files and walks the records. SideFileWriter puts the blobs behind space kept
 * for the header, gathers the index in memory and writes index and header at the end;
 * SideFileReader checks these before it gives out a blob. RunSidePasses ties them together:
 * OldSideEntries finds blobs of the previous pair by path, a pass fills a writer, and the finished
 * temporary files go back to the caller in the result.
 */
#include "indexing/side_files.h"

#include <endian.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "core/database_entry.h"
#include "format/index_format.h"

namespace quelstor {

namespace {

constexpr std::string_view kMagic = "QELSIDE1";
constexpr size_t kKindBytes = 8;
// The 120 checked bytes and the 8 bytes of the check itself. Finish and ParseHeader both depend on
// this layout and have to change together.
constexpr size_t kHeaderSize = 128;
constexpr size_t kChecked = 120;  // header bytes covered by the check at 120
constexpr size_t kEntry = SideFileWriter::kIndexEntrySize;

uint64_t Get64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return le64toh(v);
}
uint32_t Get32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return le32toh(v);
}
void Put64(std::string& out, uint64_t v) {
  v = htole64(v);
  out.append(reinterpret_cast<const char*>(&v), 8);
}
void Put32(std::string& out, uint32_t v) {
  v = htole32(v);
  out.append(reinterpret_cast<const char*>(&v), 4);
}

// Cuts or zero-pads the kind to exactly 8 bytes, so that the writer's header and the reader's
// comparison have the same form.
std::string KindField(std::string_view kind) {
  std::string k(kind.substr(0, kKindBytes));
  k.resize(kKindBytes, '\0');
  return k;
}

// pwrite may take fewer bytes than asked, so the loop goes on with the rest at the advanced
// offset. On failure err holds the errno, and part of the bytes may already be written.
bool WriteAll(int fd, std::string_view bytes, uint64_t at, int& err) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  return true;
}

// A read-only mapping of a whole file (an empty file maps to nothing).
struct FileMapping {
  void* addr = nullptr;
  size_t size = 0;
  PairFileStamp stamp;
  ~FileMapping() {
    if (addr) ::munmap(addr, size);
  }
  std::string_view bytes() const { return {static_cast<const char*>(addr), size}; }
  Status Open(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Error{"cannot open " + path + ": " + ErrnoText(errno)};
    struct stat st;
    Status status;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      status = Error{"cannot read " + path + ": not a regular file"};
    } else {
      StampOf(fd, stamp);
      size = static_cast<size_t>(st.st_size);
      // mmap refuses a length of 0, so an empty file keeps a null addr and counts as opened.
      if (size > 0) {
        addr = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (addr == MAP_FAILED) {
          // MAP_FAILED is not null; left in addr, it would make the destructor unmap an address
          // that was never mapped.
          addr = nullptr;
          size = 0;
          status = Error{"cannot read " + path + ": " + ErrnoText(errno)};
        } else {
          ::madvise(addr, size, MADV_SEQUENTIAL);
        }
      }
    }
    ::close(fd);
    return status;
  }
};

}  // namespace

struct PairView::Mapping : FileMapping {};

PairView::PairView() = default;
PairView::~PairView() = default;

// Reads both files in full for their hashes, so opening a pair costs time in proportion to its
// size. The position in folder_paths_ is the folder number that item lines refer to, which is why
// a damaged folder line adds an empty path instead of being left out.
Status PairView::Open(const std::string& items_path, const std::string& folders_path) {
  items_ = std::make_unique<Mapping>();
  folders_ = std::make_unique<Mapping>();
  folder_paths_.clear();
  record_count_ = 0;
  if (Status st = items_->Open(items_path)) return st;
  if (Status st = folders_->Open(folders_path)) return st;
  item_stamp_ = items_->stamp;
  folder_stamp_ = folders_->stamp;
  const std::string_view items = items_->bytes(), folders = folders_->bytes();
  fingerprint_ = PairFingerprint{items.size(), XXH3_64bits(items.data(), items.size()), folders.size(),
                                 XXH3_64bits(folders.data(), folders.size())};
  // Folder records by line index, as the search maps them; a damaged line keeps its number.
  std::string_view rest = folders, line;
  FolderRecord record;
  while (TakeIndexLine(rest, line))
    folder_paths_.push_back(SplitFolderLine(line, record) ? record.path : std::string_view());
  rest = items;
  if (TakeIndexLine(rest, line)) {  // the header
    uint64_t lines = 0;
    for (char c : rest) lines += c == '\n';
    // A last line without a line end still counts: "a\nb" after the header gives 2 records.
    if (!rest.empty() && rest.back() != '\n') ++lines;
    record_count_ = static_cast<uint32_t>(std::min<uint64_t>(lines, UINT32_MAX));
  }
  return std::nullopt;
}

// Returns false only when fn asked to stop. Ordinals count the lines after the header, including
// damaged ones and ones with an unknown folder number; those are skipped without a call, so the
// ordinals fn sees can have gaps but still match the positions in the file.
bool PairView::ForEach(const std::function<bool(const PairRecord&)>& fn) const {
  if (!items_) return true;
  std::string_view rest = items_->bytes(), line;
  if (!TakeIndexLine(rest, line)) return true;
  ItemRecord item;
  PairRecord r;
  for (uint32_t ordinal = 0; ordinal < record_count_ && TakeIndexLine(rest, line); ++ordinal) {
    if (!ParseItemLine(line, item)) continue;
    int64_t folder = -1;
    if (!TryParseInt64(item.folder_number, folder) || folder < 0 ||
        static_cast<uint64_t>(folder) >= folder_paths_.size())
      continue;
    r.ordinal = ordinal;
    r.folder = folder_paths_[static_cast<size_t>(folder)];
    r.name = item.name;
    r.type = item.type;
    r.size = ParseInt64(item.size, 0);
    r.modified = ParseInt64(item.modified, 0);
    if (!fn(r)) return false;
  }
  return true;
}

Result<PairFingerprint> FingerprintOfPair(const std::string& items_path, const std::string& folders_path) {
  PairView view;
  if (Status st = view.Open(items_path, folders_path)) return *st;
  return view.fingerprint();
}

// ---- Writing

SideFileWriter::SideFileWriter() = default;

SideFileWriter::~SideFileWriter() {
  Discard();
}

void SideFileWriter::Discard() {
  DiscardTemporary(tmp_);
  buf_.clear();
  index_.clear();
}

// Starts over, dropping a file left unfinished by an earlier Open. The pair's identity is copied
// here, so the header Finish writes describes the pair as it was when opened.
Status SideFileWriter::Open(const std::string& target, std::string_view kind, const PairView& pair) {
  Discard();
  error_.reset();
  kind_ = KindField(kind);
  pair_ = pair.fingerprint();
  item_stamp_ = pair.item_stamp();
  folder_stamp_ = pair.folder_stamp();
  record_count_ = pair.record_count();
  last_ordinal_ = -1;
  // offset_ is where the next blob will lie in the file, counting bytes still in buf_. The
  // header's space is skipped now and filled by Finish.
  offset_ = kHeaderSize;
  auto tmp = CreateTemporaryBeside(target);
  if (!tmp) return tmp.error();
  tmp_ = *tmp;
  return std::nullopt;
}

void SideFileWriter::Flush() {
  int err = 0;
  // The buffered bytes end at offset_, so they begin buf_.size() before it: after blobs of 300 and
  // 200 bytes offset_ is 628, and the 500 bytes go to 128.
  if (!error_ && !buf_.empty() && !WriteAll(tmp_.fd, buf_, offset_ - buf_.size(), err))
    error_ = Error{"cannot write " + tmp_.path + ": " + ErrnoText(err)};
  buf_.clear();
}

// Errors are kept rather than returned: after the first one further calls do nothing, and Finish
// reports it.
void SideFileWriter::Add(uint32_t ordinal, std::string_view blob) {
  if (error_ || tmp_.fd < 0) return;
  // Ordinals must rise strictly, since the reader rejects other files and its binary search
  // depends on the order. The start value of -1 lets ordinal 0 in.
  if (static_cast<int64_t>(ordinal) <= last_ordinal_ || ordinal >= record_count_ ||
      blob.size() > UINT32_MAX) {
    error_ = Error{"side file " + tmp_.target + ": entry " + std::to_string(ordinal) + " out of order"};
    return;
  }
  last_ordinal_ = ordinal;
  Put32(index_, ordinal);
  Put32(index_, static_cast<uint32_t>(blob.size()));
  Put64(index_, offset_);
  // Each blob has its own hash because the check in the header covers only header and index; this
  // lets a reader open the file without reading the blobs.
  Put64(index_, XXH3_64bits(blob.data(), blob.size()));
  buf_.append(blob);
  offset_ += blob.size();
  if (buf_.size() >= (1u << 20)) Flush();
}

// Flushes the last blobs, then writes the index behind them and the header at 0. On an error the
// temporary file is discarded and the first error returned.
Result<TemporaryFile> SideFileWriter::Finish() {
  if (tmp_.fd < 0 && !error_) return Error{"side file not open"};
  Flush();
  if (!error_) {
    std::string header(kMagic);
    header += kind_;
    Put64(header, record_count_);
    Put64(header, index_.size() / kEntry);
    Put64(header, offset_);
    for (uint64_t v : {pair_.item_size, pair_.item_hash, pair_.folder_size, pair_.folder_hash})
      Put64(header, v);
    for (const PairFileStamp* s : {&item_stamp_, &folder_stamp_}) {
      Put64(header, s->size);
      Put64(header, s->inode);
      Put64(header, static_cast<uint64_t>(s->mtime_ns));
    }
    // The header holds 120 bytes at this point: magic and kind 16, three counts 24, fingerprint
    // 32, two stamps 48. The digest follows them as the last 8.
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    XXH3_64bits_update(&state, header.data(), header.size());
    XXH3_64bits_update(&state, index_.data(), index_.size());
    Put64(header, XXH3_64bits_digest(&state));
    int err = 0;
    // The header goes last, so a file whose writing broke off earlier has no magic at its start
    // and ParseHeader turns it down.
    if (!WriteAll(tmp_.fd, index_, offset_, err) || !WriteAll(tmp_.fd, header, 0, err))
      error_ = Error{"cannot write " + tmp_.path + ": " + ErrnoText(err)};
  }
  if (!error_) {
    if (Status st = FinishTemporary(tmp_)) error_ = st;
  }
  if (error_) {
    Status e = error_;
    Discard();
    return *e;
  }
  TemporaryFile done = tmp_;
  // The caller owns the temporary file from here on; with tmp_ reset, the destructor has nothing
  // of it left to discard.
  tmp_ = TemporaryFile{};
  index_.clear();
  return done;
}

// ---- Reading

struct SideFileReader::Mapping : FileMapping {};

SideFileReader::SideFileReader() = default;
SideFileReader::~SideFileReader() = default;
SideFileReader::SideFileReader(SideFileReader&&) noexcept = default;
SideFileReader& SideFileReader::operator=(SideFileReader&&) noexcept = default;

// Accepts the bytes only when magic, kind, bounds, check and each index entry hold. The members
// that give access to entries are set at the very end, so a refused file leaves the reader with no
// entries. Blobs are not hashed here but in BlobAt.
bool SideFileReader::ParseHeader(std::string_view bytes, std::string_view kind) {
  bytes_ = {};
  index_ = nullptr;
  entries_ = 0;
  if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic ||
      bytes.substr(kMagic.size(), kKindBytes) != KindField(kind))
    return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint64_t records = Get64(p + 16), entries = Get64(p + 24), index_at = Get64(p + 32);
  // The index has to fill the file exactly from index_at to its last byte, so a cut file or one
  // with extra bytes is refused before the index is read.
  if (records > UINT32_MAX || entries > records || index_at < kHeaderSize || index_at > bytes.size() ||
      (bytes.size() - index_at) / kEntry < entries || bytes.size() - index_at != entries * kEntry)
    return false;
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, p, kChecked);
  XXH3_64bits_update(&state, p + index_at, entries * kEntry);
  if (XXH3_64bits_digest(&state) != Get64(p + kChecked)) return false;
  // Every entry inside the blobs, ordinals rising and below the record count.
  const unsigned char* index = p + index_at;
  int64_t last = -1;
  for (uint64_t i = 0; i < entries; ++i) {
    const unsigned char* e = index + i * kEntry;
    const uint32_t ordinal = Get32(e), length = Get32(e + 4);
    const uint64_t offset = Get64(e + 8);
    // The length is compared with the room left after the offset rather than by adding the two, as
    // the sum could wrap around; offset <= index_at has been tested before the subtraction.
    if (static_cast<int64_t>(ordinal) <= last || ordinal >= records || offset < kHeaderSize ||
        offset > index_at || length > index_at - offset)
      return false;
    last = ordinal;
  }
  record_count_ = static_cast<uint32_t>(records);
  fingerprint_ = PairFingerprint{Get64(p + 40), Get64(p + 48), Get64(p + 56), Get64(p + 64)};
  item_stamp_ = PairFileStamp{Get64(p + 72), Get64(p + 80), static_cast<int64_t>(Get64(p + 88))};
  folder_stamp_ = PairFileStamp{Get64(p + 96), Get64(p + 104), static_cast<int64_t>(Get64(p + 112))};
  bytes_ = bytes;
  index_ = index;
  entries_ = static_cast<size_t>(entries);
  return true;
}

// Reads a side file from bytes the caller holds. The reader keeps only a view, so the bytes must
// outlive its use. With a null pair the fingerprint is not compared.
bool SideFileReader::Parse(std::string_view bytes, std::string_view kind, const PairFingerprint* pair) {
  map_.reset();
  if (!ParseHeader(bytes, kind)) return false;
  if (pair && !(*pair == fingerprint_)) {
    bytes_ = {};
    entries_ = 0;
    return false;
  }
  return true;
}

bool SideFileReader::Open(const std::string& path, std::string_view kind, const PairView& pair) {
  auto map = std::make_unique<Mapping>();
  bytes_ = {};
  entries_ = 0;
  if (map->Open(path) || !ParseHeader(map->bytes(), kind)) return false;
  // Equal stamps and sizes are enough; otherwise the content hashes decide, so a copied pair with
  // new inodes and times still matches. The PairView has computed its hashes already, so this
  // costs no further reading.
  const bool belongs = (item_stamp_ == pair.item_stamp() && folder_stamp_ == pair.folder_stamp() &&
                        fingerprint_.item_size == pair.fingerprint().item_size &&
                        fingerprint_.folder_size == pair.fingerprint().folder_size) ||
                       fingerprint_ == pair.fingerprint();
  if (!belongs || pair.record_count() != record_count_) {
    bytes_ = {};
    entries_ = 0;
    return false;
  }
  // Only ownership moves: the mapping stays at its address, so the views ParseHeader stored in
  // bytes_ and index_ remain valid.
  map_ = std::move(map);
  return true;
}

bool SideFileReader::Open(const std::string& path, std::string_view kind, const std::string& items_path,
                          const std::string& folders_path) {
  auto map = std::make_unique<Mapping>();
  bytes_ = {};
  entries_ = 0;
  if (map->Open(path) || !ParseHeader(map->bytes(), kind)) return false;
  // The stamps first: the pair as it was when this file was written, untouched since.
  PairFileStamp items{}, folders{};
  bool stamped = false;
  int fi = ::open(items_path.c_str(), O_RDONLY | O_CLOEXEC);
  int ff = ::open(folders_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fi >= 0 && ff >= 0) stamped = StampOf(fi, items) && StampOf(ff, folders);
  if (fi >= 0) ::close(fi);
  if (ff >= 0) ::close(ff);
  bool belongs = stamped && items == item_stamp_ && folders == folder_stamp_ &&
                 items.size == fingerprint_.item_size && folders.size == fingerprint_.folder_size;
  // Hashing reads the whole pair, so it is kept for the one case it can settle: sizes that agree
  // under stamps that differ. A different size already rules out an equal fingerprint.
  if (!belongs && stamped && items.size == fingerprint_.item_size &&
      folders.size == fingerprint_.folder_size) {
    auto fp = FingerprintOfPair(items_path, folders_path);
    belongs = fp && *fp == fingerprint_;
  }
  if (!belongs) {
    bytes_ = {};
    entries_ = 0;
    return false;
  }
  map_ = std::move(map);
  return true;
}

uint32_t SideFileReader::OrdinalAt(size_t i) const {
  // UINT32_MAX cannot be a real ordinal, because ParseHeader wants ordinals below a record count
  // of at most UINT32_MAX.
  return i < entries_ ? Get32(index_ + i * kEntry) : UINT32_MAX;
}

// A blob whose hash does not match is reported like a missing one, so damage to one blob leaves
// the others readable.
std::optional<std::string_view> SideFileReader::BlobAt(size_t i) const {
  if (i >= entries_) return std::nullopt;
  const unsigned char* e = index_ + i * kEntry;
  std::string_view blob = bytes_.substr(Get64(e + 8), Get32(e + 4));
  if (XXH3_64bits(blob.data(), blob.size()) != Get64(e + 16)) return std::nullopt;
  return blob;
}

// Searches for the first entry not below the ordinal. With entries 2, 5, 9, a search for 5 ends at
// the second; one for 6 ends at 9, which differs, and gives nothing.
std::optional<std::string_view> SideFileReader::Find(uint32_t ordinal) const {
  size_t lo = 0, hi = entries_;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (OrdinalAt(mid) < ordinal)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < entries_ && OrdinalAt(lo) == ordinal) return BlobAt(lo);
  return std::nullopt;
}

// ---- The old side file, by path

uint64_t EntryPathHash(std::string_view folder, std::string_view name) {
  // Feeding the two parts in turn gives the hash of folder and name joined, without building the
  // joined string.
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, folder.data(), folder.size());
  XXH3_64bits_update(&state, name.data(), name.size());
  return XXH3_64bits_digest(&state);
}

OldSideEntries::OldSideEntries() = default;
OldSideEntries::~OldSideEntries() = default;

// Walks records and entries side by side, which works because both rise by ordinal, and keeps the
// path hash of each entry that has a readable record. Without an old pair or a fitting side file
// the tables stay empty and Find gives nothing.
void OldSideEntries::Load(const PairView* old_pair, const std::string& side_path, std::string_view kind) {
  order_.clear();
  keys_.clear();
  next_ = 0;
  if (!old_pair || !reader_.Open(side_path, kind, *old_pair)) return;
  order_.reserve(reader_.entry_count());
  size_t next = 0;  // entries come by rising ordinal, as the records do
  old_pair->ForEach([&](const PairRecord& r) {
    while (next < reader_.entry_count() && reader_.OrdinalAt(next) < r.ordinal) ++next;
    // Returning false ends the walk once the entries have run out, so the remaining records are
    // not parsed.
    if (next >= reader_.entry_count()) return false;
    if (reader_.OrdinalAt(next) == r.ordinal)
      order_.push_back({EntryPathHash(r.folder, r.name), static_cast<uint32_t>(next), false});
    return true;
  });
  keys_.reserve(order_.size());
  for (size_t i = 0; i < order_.size(); ++i)
    keys_.emplace_back(order_[i].path_hash, static_cast<uint32_t>(i));
  // Sorting puts equal hashes side by side, so comparing neighbours marks each member of a group,
  // three or more included. Which of them a path means cannot be told, and Find answers none of
  // them.
  std::sort(keys_.begin(), keys_.end());
  for (size_t i = 1; i < keys_.size(); ++i)
    if (keys_[i].first == keys_[i - 1].first)
      order_[keys_[i].second].shared = order_[keys_[i - 1].second].shared = true;
}

std::optional<std::string_view> OldSideEntries::Find(std::string_view folder, std::string_view name) const {
  if (order_.empty()) return std::nullopt;
  const uint64_t key = EntryPathHash(folder, name);
  size_t at = next_;
  // Tries the entry after the last one found first: a caller that asks in the old order gets its
  // answer without a binary search.
  if (at >= order_.size() || order_[at].path_hash != key) {
    // With position 0 the pair sorts before the others of that hash, so lower_bound stops at the
    // first of them.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), std::pair<uint64_t, uint32_t>{key, 0});
    if (it == keys_.end() || it->first != key) return std::nullopt;
    at = it->second;
  }
  next_ = at + 1;
  if (order_[at].shared) return std::nullopt;
  return reader_.BlobAt(order_[at].index);
}

// ---- Running the passes

std::string SideFilePath(const std::string& databases_folder, std::string_view real_name,
                         std::string_view suffix) {
  return databases_folder + std::string(real_name) + std::string(suffix);
}

// Runs the passes in turn; a failing one adds its error and the next still runs. An old side file
// that is present is listed for removal when its pass is not wanted or yields no new file.
SidePassesResult RunSidePasses(const std::vector<const SidePass*>& passes,
                               const std::string& databases_folder, const std::string& real_name,
                               const DatabaseSwitches& switches, const std::string& items_tmp,
                               const std::string& folders_tmp, const std::function<void()>& pump,
                               const std::function<bool()>& stop_requested,
                               const std::vector<ItemStamp>* item_stamps) {
  SidePassesResult result;
  std::unique_ptr<PairView> new_pair, old_pair;
  bool old_read = false;
  for (const SidePass* pass : passes) {
    const std::string path = SideFilePath(databases_folder, real_name, pass->suffix());
    struct stat st;
    const bool present = ::lstat(path.c_str(), &st) == 0;
    auto drop_old = [&] {
      if (present) result.removals.push_back(real_name + std::string(pass->suffix()));
    };
    if (!pass->Wanted(switches)) {
      drop_old();
      continue;
    }
    // The new pair is opened for the first wanted pass and shared by later ones, so a run without
    // wanted passes hashes nothing. After a failure it is reset, and the next wanted pass tries
    // again.
    if (!new_pair) {
      new_pair = std::make_unique<PairView>();
      if (Status st2 = new_pair->Open(items_tmp, folders_tmp)) {
        result.errors.push_back(*st2);
        new_pair.reset();
        drop_old();
        continue;
      }
    }
    if (present && !old_read) {
      // Set before opening, so an old pair that cannot be read is tried only once; the passes then
      // work with empty old entries.
      old_read = true;
      old_pair = std::make_unique<PairView>();
      if (old_pair->Open(ItemFilePath(databases_folder, real_name),
                         FolderFilePath(databases_folder, real_name)))
        old_pair.reset();
    }
    OldSideEntries old_entries;
    if (present) old_entries.Load(old_pair.get(), path, pass->kind());
    SideFileWriter writer;
    bool stopped = false;
    Status status = writer.Open(path, pass->kind(), *new_pair);
    if (!status) {
      SidePassInput in{databases_folder, real_name, switches,       *new_pair,
                       old_entries,      pump,      stop_requested, item_stamps};
      status = pass->Fill(in, writer, stopped);
    }
    // Finish runs only when Open and Fill succeeded, and it also brings out errors that Add kept
    // to itself.
    Result<TemporaryFile> file = status ? Result<TemporaryFile>(*status) : writer.Finish();
    if (!file) {
      writer.Discard();
      result.errors.push_back(file.error());
      drop_old();  // it belongs to the old pair: no use beside the new one
      continue;
    }
    // A stopped pass still hands over its finished file, with the entries added so far.
    result.stopped = result.stopped || stopped;
    result.files.push_back(*file);
  }
  return result;
}

}  // namespace quelstor
