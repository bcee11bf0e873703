/*
 * Builds a name index: for each three-byte key of item names and folder paths, the list of blocks
 * of item lines that hold it. The caller's side passes chunks through a short queue to one thread,
 * which reads them in order and fills the lists. Folder lines are collected and sent ahead of the
 * items that follow them. The lists, blocks and path state are the thread's own until Stop() has
 * joined it; Write() does that first and then reads them without a lock, so it must be the last
 * call. Item lines must arrive in file order.
 */
#include "indexing/name_index_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/database_entry.h"
#include "format/index_format.h"

namespace quelstor {

namespace {

// A caller that runs ahead of the thread blocks in Hand() once this many chunks wait, which bounds
// the memory they hold.
constexpr size_t kChunksInFlight = 4;
constexpr size_t kFolderLinesAtOnce = size_t{256} << 10;

// The lowest byte goes first whatever the machine's own order: 0x0102 is stored as 02 01 and six
// zero bytes.
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

class FileOut {
 public:
  FileOut(int fd, const std::string& path) : fd_(fd), path_(path) { buf_.reserve(kChunk + 64); }
  std::string& buf() { return buf_; }
  Status MaybeFlush() { return buf_.size() >= kChunk ? Flush() : std::nullopt; }
  Status Flush() {
    Status st = Write(buf_);
    buf_.clear();
    return st;
  }
  // Writes `bytes` at once (the buffer must have been flushed).
  Status Write(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // write() may take just part of the bytes, so the loop goes on from `done`; a call
      // interrupted by a signal is repeated.
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Error{"cannot write " + path_ + ": " + ErrnoText(errno)};
      done += static_cast<size_t>(n);
    }
    return std::nullopt;
  }

 private:
  static constexpr size_t kChunk = size_t{1} << 20;
  int fd_;
  // A reference, so the path given to the constructor must outlive this object.
  const std::string& path_;
  std::string buf_;
};

}  // namespace

// The table size is a power of two and shift_ leaves that many top bits of a 32-bit hash: 32 - 14
// = 18 keeps 14 bits, for 16384 slots. The two must change together.
NameIndexBuilder::NameIndexBuilder() : table_(size_t{1} << 14), shift_(32 - 14) {
  thread_ = std::thread([this] { Run(); });
}

NameIndexBuilder::~NameIndexBuilder() {
  Stop();
}

// The flag is set under the lock so that the thread cannot miss it between its test and its sleep.
// The thread still empties the queue before it ends. A second call, as from the destructor after
// Write(), finds nothing to join.
void NameIndexBuilder::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Waits for room, queues the chunk and gives back an emptied one whose storage can be filled
// again, or a new one when no spare is there. Both sides sleep on the same condition variable with
// different tests, hence notify_all.
NameIndexBuilder::Chunk NameIndexBuilder::Hand(Chunk chunk, Kind kind) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kChunksInFlight; });
  queue_.push_back(Queued{std::move(chunk), kind});
  Chunk spare;
  if (!spare_.empty()) {
    spare = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
  return spare;
}

// The folder lines go first: the thread then mostly knows an item's folder when it meets the item.
NameIndexBuilder::Chunk NameIndexBuilder::Items(Chunk chunk) {
  HandFolders();
  return Hand(std::move(chunk), Kind::kItems);
}

std::string NameIndexBuilder::Lines(uint64_t offset, std::string bytes) {
  HandFolders();
  return Hand(Chunk{offset, std::move(bytes), {}}, Kind::kLines).bytes;
}

void NameIndexBuilder::HandFolders() {
  if (folder_lines_.empty()) return;
  folder_lines_ = Hand(Chunk{0, std::move(folder_lines_), {}}, Kind::kFolders).bytes;
  folder_lines_.clear();
}

void NameIndexBuilder::Run() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_ || !queue_.empty(); });
    if (queue_.empty()) return;  // done, and everything read
    Queued q = std::move(queue_.front());
    queue_.pop_front();
    // The chunk is read without the lock, so the caller can queue more meanwhile.
    lock.unlock();
    changed_.notify_all();
    switch (q.kind) {
      case Kind::kItems:
        Read(q.chunk);
        break;
      case Kind::kLines:
        ReadLines(q.chunk.offset, q.chunk.bytes);
        break;
      case Kind::kFolders:
        ReadFolders(q.chunk.bytes);
        break;
    }
    q.chunk.bytes.clear();
    q.chunk.entries.clear();
    lock.lock();
    spare_.push_back(std::move(q.chunk));
  }
}

void NameIndexBuilder::Read(const Chunk& chunk) {
  const std::string_view bytes = chunk.bytes;
  const size_t sep = kFieldSep.size();
  for (const Entry& e : chunk.entries) {
    // The folder field lies between the line start and the separator before the name. The test
    // keeps the unsigned subtraction from wrapping when the name starts too near the line start.
    const std::string_view folder = e.name_at >= e.line_at + sep
                                        ? bytes.substr(e.line_at, e.name_at - sep - e.line_at)
                                        : std::string_view();
    Item(chunk.offset + e.line_at, folder, bytes.substr(e.name_at, e.name_size));
  }
}

// `lines` must hold whole lines: a line split over two calls would be counted twice, and its
// second part read as a record of its own.
void NameIndexBuilder::ReadLines(uint64_t offset, std::string_view lines) {
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string_view::npos) end = lines.size();
    const std::string_view line = lines.substr(at, end - at);
    const uint64_t line_offset = offset + at;
    at = end + 1;
    if (line_offset == 0) continue;  // the header line
    // A line that is not an item record still counts as a line of its block; it has no name.
    ItemHead head;
    if (SplitItemHead(line, head))
      Item(line_offset, head.folder_number, head.name);
    else
      Item(line_offset, {}, {});
  }
}

void NameIndexBuilder::ReadFolders(std::string_view lines) {
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string_view::npos) end = lines.size();
    std::string_view line = lines.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A folder's number is its line's position, from 0, so a line without a record must use one up
    // too.
    const int64_t number = folders_read_++;
    // The path as a search takes it from the folder file; a line without a record has none.
    FolderRecord rec;
    KnownFolder known{number, {}};
    if (SplitFolderLine(line, rec)) {
      uint32_t key = 0;
      for (size_t i = 0; i < rec.path.size(); ++i) {
        key = NextTrigramKey(key, rec.path[i]);
        // The first full trigram ends at the third byte: "abcd" gives keys for "abc" and "bcd".
        // The extra bit keeps path keys apart from name keys in the same table.
        if (i >= 2) known.keys.push_back(key | kPathKeyBit);
      }
      // Not made unique: a trigram met twice in one path is only added twice, and AddAt lists a block
      // once under a key whatever it is given. Sorting every path's keys cost more than those adds.
    }
    // Items met before this folder line left their blocks in pending_; they get the path's keys
    // now.
    for (; !pending_.empty() && pending_.front().folder == number; pending_.pop_front())
      for (uint32_t k : known.keys) AddAt(k, pending_.front().block);
    // Folder numbers are expected to rise along the items, so a path below the current one is not
    // kept.
    if (number >= item_folder_) known_.push_back(std::move(known));
  }
}

// The item line in block_ names folder `folder_field`.
void NameIndexBuilder::PathPair(std::string_view folder_field) {
  int64_t folder;
  if (!TryParseInt64(folder_field, folder)) return;  // never a hit: a search skips such a line
  // Paths below the current folder may already be dropped from known_, so a falling number gives
  // up the path keys of the whole index; name keys are unaffected.
  if (folder < item_folder_) paths_ok_ = false;
  // Neighbouring items of one folder add its path once per block; when the folder runs on into the
  // next block, the path is added there again.
  if (folder == item_folder_ && block_ == pair_block_) return;
  item_folder_ = folder;
  pair_block_ = block_;
  while (!known_.empty() && known_.front().number < folder) known_.pop_front();
  if (folder >= folders_read_) {
    pending_.push_back(Pair{folder, block_});
  } else if (!known_.empty() && known_.front().number == folder) {
    for (uint32_t k : known_.front().keys) Add(k);
  }
}

// Returns the key's slot, or the empty one where it belongs (`last` 0). Collisions step to the
// next slot; the search ends because AddAt() keeps the table at most half full.
NameIndexBuilder::Slot& NameIndexBuilder::Find(uint32_t key) {
  const size_t mask = table_.size() - 1;
  for (size_t i = (key * 0x9E3779B1u) >> shift_;; i = (i + 1) & mask) {
    Slot& s = table_[i];
    if (s.last == 0 || s.key == key) return s;
  }
}

void NameIndexBuilder::Grow() {
  std::vector<Slot> old(table_.size() * 2);
  old.swap(table_);
  // A table twice as large needs one more hash bit, and this must come before Find() places the
  // old slots anew.
  --shift_;
  for (const Slot& s : old)
    if (s.last != 0) Find(s.key) = s;
}

// Appends a block to the key's list as the distance from the block before, seven bits a byte, low
// bits first, with the top bit set on all but the last byte. Blocks 3, 5 and 300 give 3, 2 and
// 295, stored as 03, 02 and A7 02. A slot's `last` holds block + 1, so that 0 can mean empty.
void NameIndexBuilder::AddAt(uint32_t key, uint32_t block) {
  const uint64_t seen = uint64_t{block + 1} << 32 | key;
  // A small cache of recent key and block pairs spares the table search for repeats; two keys
  // sharing a cell cost just a normal search.
  uint64_t& recent = recent_[(key ^ (key >> 11)) & (kRecent - 1)];
  if (recent == seen) return;
  recent = seen;
  Slot* slot = &Find(key);
  if (slot->last == block + 1) return;
  if (slot->last > block + 1) {  // a list must rise; only a path's can be asked to go back
    paths_ok_ = false;
    return;
  }
  uint32_t v = block;
  if (slot->last == 0) {
    if (lists_.size() + 1 > table_.size() / 2) {
      Grow();
      // Grow() moved the slots, so the old pointer no longer holds.
      slot = &Find(key);
    }
    slot->key = key;
    slot->index = static_cast<uint32_t>(lists_.size());
    lists_.emplace_back();
    lists_.back().key = key;
  } else {
    v = block + 1 - slot->last;
  }
  List& l = lists_[slot->index];
  while (v >= 0x80) {
    l.bytes.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  l.bytes.push_back(static_cast<uint8_t>(v));
  ++l.count;
  slot->last = block + 1;
}

void NameIndexBuilder::Item(uint64_t line_offset, std::string_view folder_field, std::string_view name) {
  // A block starts at the first line lying kNameIndexBlockBytes or more past the start of the
  // current one, so blocks begin at line starts. block_ must be set before the keys are added.
  if (block_offsets_.empty() || line_offset - block_offsets_.back() >= kNameIndexBlockBytes) {
    block_ = static_cast<uint32_t>(block_offsets_.size());
    block_offsets_.push_back(line_offset);
    block_lines_.push_back(lines_);
  }
  ++lines_;
  // The keys roll along the name: one fold per byte, the keys of TrigramKey and ExactTrigramKey at
  // each position. A trigram with an upper-case letter is listed as written too.
  uint32_t key = 0, exact = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    key = NextTrigramKey(key, name[i]);
    exact = NextExactTrigramKey(exact, name[i]);
    if (i < 2) continue;
    Add(key);
    if (const uint32_t listed = ExactListKey(exact, key); listed != key) Add(listed);
  }
  PathPair(folder_field);
}

void NameIndexBuilder::Folder(uint64_t line_offset, std::string_view line) {
  if (folders_ % kNameIndexFolderStep == 0) folder_samples_.push_back(line_offset);
  ++folders_;
  // Each call must hand over exactly one line end, even for an empty line, or ReadFolders() would
  // number the later folders wrongly.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  folder_lines_.append(line);
  folder_lines_.push_back('\n');
  if (folder_lines_.size() >= kFolderLinesAtOnce) HandFolders();
}

Status NameIndexBuilder::Write(int fd, const std::string& path, const PairFileStamp& items,
                               const PairFileStamp& folders) {
  // The last folder lines must be queued before the thread is stopped, since pending items may
  // still wait for them.
  HandFolders();
  Stop();
  std::vector<const List*> order;
  order.reserve(lists_.size());
  for (const List& l : lists_)
    if (paths_ok_ || !(l.key & kPathKeyBit)) order.push_back(&l);
  std::sort(order.begin(), order.end(), [](const List* a, const List* b) { return a->key < b->key; });
  uint64_t postings = 0;
  for (const List* l : order) postings += l->bytes.size();

  // The sections before the postings are small (tens of bytes per block and per trigram) and are
  // made whole first: the header carries their checks.
  std::string blocks, samples, directory;
  blocks.reserve(16 * (block_offsets_.size() + 1));
  for (size_t i = 0; i < block_offsets_.size(); ++i) {
    PutU64(blocks, block_offsets_[i]);
    PutU64(blocks, block_lines_[i]);
  }
  // A closing entry with the file size and line count lets the last block's extent be worked out
  // like the others.
  PutU64(blocks, items.size);
  PutU64(blocks, lines_);
  samples.reserve(8 * folder_samples_.size());
  for (uint64_t s : folder_samples_) PutU64(samples, s);
  directory.reserve(kNameIndexEntryBytes * order.size());
  uint64_t at = 0;
  for (const List* l : order) {
    PutU32(directory, l->key);
    PutU32(directory, l->count);
    // `at` counts from the start of the postings: lists of 5 and 7 bytes start at 0 and 5. The
    // postings must therefore be written in this same order.
    PutU64(directory, at);
    PutU64(directory, NameIndexCheck(l->bytes.data(), l->bytes.size()));
    at += l->bytes.size();
  }

  FileOut out(fd, path);
  std::string& b = out.buf();
  b.append(kNameIndexMagic);
  for (const PairFileStamp* s : {&items, &folders}) {
    PutU64(b, s->size);
    PutU64(b, s->inode);
    PutU64(b, static_cast<uint64_t>(s->mtime_ns));
  }
  PutU64(b, lines_);
  PutU64(b, block_offsets_.size());
  PutU64(b, folders_);
  PutU64(b, kNameIndexFolderStep);
  PutU64(b, order.size());
  PutU64(b, postings);
  PutU64(b, (paths_ok_ ? kPathKeysListed : 0) | kExactKeysListed);
  for (const std::string* section : {&blocks, &samples, &directory})
    PutU64(b, NameIndexCheck(section->data(), section->size()));
  // The check covers the header bytes gathered so far, so it must come last and before the first
  // flush empties the buffer.
  PutU64(b, NameIndexCheck(b.data(), b.size()));
  for (std::string* section : {&blocks, &samples, &directory}) {
    if (Status st = out.Flush()) return st;
    if (Status st = out.Write(*section)) return st;
    std::string().swap(*section);
  }
  for (const List* l : order) {
    b.append(reinterpret_cast<const char*>(l->bytes.data()), l->bytes.size());
    if (Status st = out.MaybeFlush()) return st;
  }
  return out.Flush();
}

}  // namespace quelstor
