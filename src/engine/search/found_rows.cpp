/*
 * Keeps search hits in compact rows and builds their texts again on demand. Names and folders lie
 * in large byte blocks, databases and extensions are shared by id, and sizes and times are held as
 * integers. A row that cannot be rebuilt this way points through `extra` to its original texts in
 * odd_ or to a whole row in given_. Append copies another batch and Absorb empties one into this;
 * Ranks gives sort keys for the shown columns.
 */
#include "search/found_rows.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/database_entry.h"
#include "search/results_list.h"
#include "search/results_order.h"

namespace quelstor {

namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;

// The stored text of a number, when it is the number written plainly: then the number alone keeps it.
bool PlainNumber(std::string_view text, int64_t& value) {
  // "120" passes, but "007" parses to 7, is written back as "7" and so is not plain.
  if (!TryParseInt64(text, value)) return false;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return text == std::string_view(digits, static_cast<size_t>(end - digits));
}

std::string Written(int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return {digits, end};
}

std::string_view FileExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  // The dot stays in the result: "a.tar.gz" gives ".gz", and ".profile" gives the whole name.
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace

// Copies bytes into the current block and returns a view of the copy. Blocks are never resized,
// and moving their owning pointers leaves the bytes in place, so views stay valid as blocks_
// grows.
std::string_view FoundRows::Keep(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (blocks_.empty() || block_size_ - block_used_ < bytes.size()) {
    // A text larger than the usual block gets a block of exactly its own size. The unused end of
    // the previous block is not filled later.
    block_size_ = std::max(kBlockBytes, bytes.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
    block_bytes_ += block_size_;
    block_used_ = 0;
  }
  char* at = blocks_.back().get() + block_used_;
  std::memcpy(at, bytes.data(), bytes.size());
  block_used_ += bytes.size();
  return {at, bytes.size()};
}

// The rows of one folder come together: a folder is kept once per run of its rows.
uint32_t FoundRows::FolderId(std::string_view folder) {
  if (folders_.empty() || folders_.back() != folder) folders_.push_back(Keep(folder));
  return static_cast<uint32_t>(folders_.size() - 1);
}

uint32_t FoundRows::DatabaseId(std::string_view database) {
  // Neighbouring rows usually share a database, so the last row's id is tried before the list is
  // searched.
  if (!rows_.empty() && databases_[rows_.back().database] == database) return rows_.back().database;
  const auto at = std::find(databases_.begin(), databases_.end(), database);
  if (at != databases_.end()) return static_cast<uint32_t>(at - databases_.begin());
  databases_.emplace_back(database);
  return static_cast<uint32_t>(databases_.size() - 1);
}

uint32_t FoundRows::ExtId(std::string_view key) {
  const auto at = ext_ids_.find(key);
  if (at != ext_ids_.end()) return at->second;
  const auto id = static_cast<uint32_t>(ext_keys_.size());
  ext_keys_.emplace_back(key);
  ext_ids_.emplace(std::string(key), id);
  return id;
}

std::string_view FoundRows::ExtKeyText(uint32_t id, std::string_view folder_key) const {
  return id == kFolderExt ? folder_key : std::string_view(ext_keys_[id]);
}

// Everything is copied out of the hit, so its views need not outlive this call.
bool FoundRows::FoundFields(const FoundHit& hit) {
  Add(hit.name, hit.folder, hit.type, hit.size, hit.modified, hit.database);
  return true;
}

bool FoundRows::Found(TFoundFile&& hit) {
  Add(std::move(hit));
  return true;
}

void FoundRows::Add(std::string_view name, std::string_view folder, char type, std::string_view size,
                    std::string_view modified, std::string_view database) {
  Row r{};
  // The test stops at the first text that is not plain, which may leave the second number unset;
  // the branch therefore parses both again. Both texts are kept even if just one is odd.
  if (!PlainNumber(size, r.size) || !PlainNumber(modified, r.modified)) {
    // A damaged record: its texts cannot be written again from numbers, so the row keeps them.
    r.size = ParseInt64(size);
    r.modified = ParseInt64(modified);
    odd_.push_back({std::string(size), std::string(modified)});
    // The flag bit and the index into odd_ share one field; kIndex masks the index out again.
    r.extra = kOdd | static_cast<uint32_t>(odd_.size() - 1);
  }
  const std::string_view kept = Keep(name);
  r.name = kept.data();
  r.name_size = static_cast<uint32_t>(kept.size());
  r.folder = FolderId(folder);
  r.database = DatabaseId(database);
  r.type = type;
  const std::string_view ext = FileExtension(name);
  // Folders share kFolderExt in place of a stored key, since their key text is supplied by the
  // caller when ranking. A file without an extension gets kNoExtensionKey.
  r.ext = IsFolderType(type) ? kFolderExt : ExtId(ext.empty() ? kNoExtensionKey : ext);
  rows_.push_back(r);
}

// Keeps a finished row whole, so Field and Make return it as given. The compact fields are filled
// as well, because Ranks and the value accessors read those.
void FoundRows::Add(TFoundFile row) {
  Row r{};
  const std::string_view kept = Keep(row.Name);
  r.name = kept.data();
  r.name_size = static_cast<uint32_t>(kept.size());
  r.folder = FolderId(row.Folder);
  r.database = DatabaseId(row.Database);
  r.type = row.TypeFile.size() == 1 ? row.TypeFile[0] : '\0';
  r.size = ParseInt64(row.SizeBytes);
  r.modified = ParseInt64(row.ModifiedSeconds);
  r.ext = ExtId(row.ExtensionKey);
  // The row is moved away last, after every field above has been read from it.
  given_.push_back(std::move(row));
  r.extra = kGiven | static_cast<uint32_t>(given_.size() - 1);
  rows_.push_back(r);
}

void FoundRows::Append(const FoundRows& other) {
  for (size_t i = 0; i < other.size(); ++i) {
    const Row& r = other.rows_[i];
    if (r.extra & kGiven) {
      Add(other.given_[r.extra & kIndex]);
    } else if (r.extra & kOdd) {
      const OddTexts& odd = other.odd_[r.extra & kIndex];
      Add(other.Name(i), other.Folder(i), r.type, odd.size, odd.modified, other.Database(i));
    } else {
      // Plain numbers go out as text and parse back to the same values, so the new row is plain
      // too.
      Add(other.Name(i), other.Folder(i), r.type, Written(r.size), Written(r.modified), other.Database(i));
    }
  }
}

void FoundRows::Absorb(FoundRows&& other) {
  if (other.empty()) return;
  // A small batch's bytes are copied into the current block; a large one's blocks are taken over
  // (the part of the current block left unused is then lost: a few per search).
  const size_t other_used = other.block_bytes_ - (other.block_size_ - other.block_used_);
  // The limit is three quarters of 1 MiB, 786432 bytes. With two 1 MiB blocks and 1000 bytes used
  // in the second, other_used is 2097152 - (1048576 - 1000) = 1049576, so the blocks are taken
  // over.
  const bool take_blocks = other_used >= kBlockBytes / 4 * 3;
  std::vector<uint32_t> folder_ids(other.folders_.size());
  for (size_t k = 0; k < other.folders_.size(); ++k) {
    if (take_blocks) {
      // The view can be taken as it is, because the block it points into moves here at the end.
      folders_.push_back(other.folders_[k]);
    } else if (folders_.empty() || folders_.back() != other.folders_[k]) {
      folders_.push_back(Keep(other.folders_[k]));
    }
    // Maps the other batch's folder number to the one here. A copied folder equal to the last one
    // reuses its number, so a run of rows split between two batches stays one folder.
    folder_ids[k] = static_cast<uint32_t>(folders_.size() - 1);
  }
  std::vector<uint32_t> database_ids(other.databases_.size());
  for (size_t k = 0; k < other.databases_.size(); ++k) {
    const auto at = std::find(databases_.begin(), databases_.end(), other.databases_[k]);
    // When the name is new, `at` is the end and this is the old size, the very index the push_back
    // below fills. The id must be taken first, as push_back may invalidate `at`.
    database_ids[k] = static_cast<uint32_t>(at - databases_.begin());
    if (at == databases_.end()) databases_.push_back(other.databases_[k]);
  }
  // Entry 0 is not looked up and keeps kFolderExt, so folder rows stay folder rows.
  std::vector<uint32_t> ext_ids(other.ext_keys_.size(), kFolderExt);
  for (size_t k = 1; k < other.ext_keys_.size(); ++k) ext_ids[k] = ExtId(other.ext_keys_[k]);
  // Taken before the lists are joined: with 3 rows in given_ here, the other batch's index 2
  // becomes 5.
  const auto given_base = static_cast<uint32_t>(given_.size());
  const auto odd_base = static_cast<uint32_t>(odd_.size());
  given_.insert(given_.end(), std::make_move_iterator(other.given_.begin()),
                std::make_move_iterator(other.given_.end()));
  odd_.insert(odd_.end(), std::make_move_iterator(other.odd_.begin()),
              std::make_move_iterator(other.odd_.end()));
  for (size_t i = 0; i < other.rows_.size(); ++i) {
    Row r = other.rows_[i];
    if (!take_blocks) {
      // Without this copy the name would point into a block that is freed when `other` is reset.
      const std::string_view kept = Keep({r.name, r.name_size});
      r.name = kept.data();
    }
    r.folder = folder_ids[r.folder];
    r.database = database_ids[r.database];
    r.ext = ext_ids[r.ext];
    if (r.extra & kGiven) r.extra = kGiven | ((r.extra & kIndex) + given_base);
    if (r.extra & kOdd) r.extra = kOdd | ((r.extra & kIndex) + odd_base);
    rows_.push_back(r);
  }
  if (take_blocks) {
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    block_bytes_ += other.block_bytes_;
    // The last block taken over is now the one Keep fills, so its fill level and size must come
    // along with it.
    block_used_ = other.block_used_;
    block_size_ = other.block_size_;
  }
  // Leaves an empty, reusable batch; its old rows would otherwise refer to blocks and lists it no
  // longer owns.
  other = FoundRows();
}

std::string_view FoundRows::Name(size_t i) const {
  return {rows_[i].name, rows_[i].name_size};
}
std::string_view FoundRows::Folder(size_t i) const {
  return folders_[rows_[i].folder];
}
std::string_view FoundRows::Database(size_t i) const {
  return databases_[rows_[i].database];
}
char FoundRows::Type(size_t i) const {
  return rows_[i].type;
}
int64_t FoundRows::SizeValue(size_t i) const {
  return rows_[i].size;
}
int64_t FoundRows::ModifiedValue(size_t i) const {
  return rows_[i].modified;
}

// Builds the text of column c for one row; a row in given_ answers from its own fields, without
// using `shown`.
std::string FoundRows::Field(size_t i, int c, const ShownText& shown) const {
  const Row& r = rows_[i];
  if (r.extra & kGiven) return given_[r.extra & kIndex].Field(c);
  const OddTexts* odd = r.extra & kOdd ? &odd_[r.extra & kIndex] : nullptr;
  switch (c) {
    case 1:
      return std::string(Name(i));
    case 2:
      return std::string(Folder(i));
    case 3:
      return ExtensionOf(Name(i), r.type, shown);
    case 4:
      // An odd row is compared by its text: "00" parses to 0 yet does not take this branch. An odd
      // row can still hold the size "0" when it was the time that was not plain.
      if (odd ? odd->size == "0" : r.size == 0) return "0 Bytes";
      return shown.Size(r.size);
    case 5:
      return shown.Moment(r.modified);
    case 6:
      return std::string(Database(i));
    case 7:
      return odd ? odd->size : Written(r.size);
    case 8:
      return ExtensionKeyOf(ExtensionOf(Name(i), r.type, shown));
    case 9:
      return std::string(1, r.type);
    default:
      return odd ? odd->modified : Written(r.modified);
  }
}

TFoundFile FoundRows::Make(size_t i, const ShownText& shown) const {
  const Row& r = rows_[i];
  if (r.extra & kGiven) return given_[r.extra & kIndex];
  const OddTexts* odd = r.extra & kOdd ? &odd_[r.extra & kIndex] : nullptr;
  return MakeFoundFile(Name(i), Folder(i), r.type, odd ? odd->size : Written(r.size),
                       odd ? odd->modified : Written(r.modified), Database(i), shown);
}

namespace {

// Ranks of a list of texts, through FoundTextColumn.
std::vector<uint32_t> TextRanks(size_t count, const auto& text_of) {
  FoundTextColumn column;
  column.Reserve(count);
  for (size_t k = 0; k < count; ++k) column.Add(text_of(k));
  std::vector<uint32_t> scratch;
  return std::move(column).Ranks(scratch);
}

}  // namespace

// Returns one rank per row for the shown columns 1 to 6. The result is empty for any other column
// and after a cancel, so a caller must not index it unchecked.
std::vector<uint32_t> FoundRows::Ranks(int column, std::string_view folder_key,
                                       const std::atomic<bool>* cancel) const {
  // Relaxed order is enough, as the flag guards no other data. It is looked at between steps, not
  // during a ranking.
  auto cancelled = [&] { return cancel != nullptr && cancel->load(std::memory_order_relaxed); };
  // Columns whose texts are held once per folder, database or extension rank those few texts first.
  auto by_id = [&](const std::vector<uint32_t>& id_ranks, uint32_t Row::*id) {
    std::vector<uint32_t> ranks(rows_.size());
    // With a million rows in 200 folders, 200 texts are ranked and each row then just looks up its
    // folder's rank.
    for (size_t i = 0; i < rows_.size(); ++i) ranks[i] = id_ranks[rows_[i].*id];
    return ranks;
  };
  std::vector<uint32_t> ranks;
  switch (column) {
    case 1:
      ranks = TextRanks(rows_.size(), [&](size_t i) { return Name(i); });
      break;
    case 2:
      ranks = by_id(TextRanks(folders_.size(), [&](size_t k) { return folders_[k]; }), &Row::folder);
      break;
    case 3:
      // Ranks the extension keys, not the shown texts; folder_key decides where folders fall among
      // them.
      ranks = by_id(TextRanks(ext_keys_.size(),
                              [&](size_t k) { return ExtKeyText(static_cast<uint32_t>(k), folder_key); }),
                    &Row::ext);
      break;
    case 6:
      ranks = by_id(TextRanks(databases_.size(), [&](size_t k) { return std::string_view(databases_[k]); }),
                    &Row::database);
      break;
    case 4:
    case 5: {
      std::vector<int64_t> values(rows_.size());
      // Numeric columns compare the integers, so 9 sorts before 10, which the texts would not
      // give.
      for (size_t i = 0; i < rows_.size(); ++i) values[i] = column == 4 ? rows_[i].size : rows_[i].modified;
      if (cancelled()) return {};
      ranks = FoundNumberRanks(values);
      break;
    }
    default:
      return {};
  }
  if (cancelled()) return {};
  return ranks;
}

// An estimate from capacities, not from bytes in use. Folder and name bytes are already within
// block_bytes_, so folders_ adds just its views.
size_t FoundRows::HeldBytes() const {
  size_t bytes = rows_.HeldBytes() + block_bytes_ + folders_.capacity() * sizeof(std::string_view);
  for (const std::string& d : databases_) bytes += sizeof d + d.capacity();
  // Twice, because each key is held both in ext_keys_ and as a key of ext_ids_; the uint32_t is
  // the id stored with it.
  for (const std::string& e : ext_keys_) bytes += 2 * (sizeof e + e.capacity()) + sizeof(uint32_t);
  bytes += given_.capacity() * sizeof(TFoundFile) + odd_.capacity() * sizeof(OddTexts);
  return bytes;
}

}  // namespace quelstor
