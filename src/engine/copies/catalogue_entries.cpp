#include "copies/catalogue_entries.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <type_traits>

#include "core/catalogue_lock.h"
#include "format/index_format.h"
#include "search/index_reader.h"
#include "search/page_buffer.h"

namespace quelstor {

namespace {
constexpr unsigned kBlockBits = 20;  // arena blocks of 1 MB
constexpr size_t kBlockSize = size_t{1} << kBlockBits;
constexpr size_t kMaxNameLength = 0xFFFF;  // what Entry::name has room for; far above any file system's

bool ReadNumber(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}
}  // namespace

// Bytes kept for the life of the set, in blocks that never move: an offset stays valid, and growing
// never copies what is there (nor needs twice the memory for a moment).
class CatalogueEntries::Arena {
 public:
  uint64_t Add(std::string_view bytes) {
    if (blocks_.empty() || used_ + bytes.size() > blocks_.back().size()) {
      blocks_.emplace_back(std::max(kBlockSize, bytes.size()));
      if (!blocks_.back().data()) throw std::bad_alloc();
      used_ = 0;
    }
    const uint64_t at = (static_cast<uint64_t>(blocks_.size() - 1) << kBlockBits) | used_;
    std::memcpy(blocks_.back().data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return at;
  }
  // Moves the blocks of `other` behind this arena's; returns by how many blocks their offsets moved.
  // Nothing is added afterwards.
  uint64_t TakeBlocks(Arena& other) {
    const uint64_t shift = blocks_.size();
    for (auto& b : other.blocks_) blocks_.push_back(std::move(b));
    other.blocks_.clear();
    used_ = other.used_;
    return shift;
  }
  std::string_view At(uint64_t at, size_t length) const {
    return {blocks_[at >> kBlockBits].data() + (at & (kBlockSize - 1)), length};
  }
  size_t held_bytes() const {
    size_t n = 0;
    for (const auto& b : blocks_) n += b.size();
    return n;
  }

 private:
  std::vector<PageBuffer> blocks_;  // pages present from the start: one call, not a fault per page
  size_t used_ = 0;
};

void CatalogueEntries::Entries::push_back(const Entry& e) {
  static_assert(sizeof(Entry) == 32 && std::is_trivially_copyable_v<Entry>);
  if ((size_ >> kBits) == blocks_.size()) {
    blocks_.emplace_back(sizeof(Entry) << kBits);
    if (!blocks_.back().data()) throw std::bad_alloc();
  }
  std::memcpy(blocks_[size_ >> kBits].data() + (size_ & ((size_t{1} << kBits) - 1)) * sizeof(Entry), &e,
              sizeof(Entry));
  ++size_;
}

CatalogueEntries::CatalogueEntries() : names_(std::make_unique<Arena>()), paths_(std::make_unique<Arena>()) {}
CatalogueEntries::~CatalogueEntries() = default;
CatalogueEntries::CatalogueEntries(CatalogueEntries&&) noexcept = default;
CatalogueEntries& CatalogueEntries::operator=(CatalogueEntries&&) noexcept = default;

uint32_t CatalogueEntries::HashName(std::string_view name) {
  const uint64_t h = std::hash<std::string_view>{}(name);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string_view CatalogueEntries::NameOf(size_t i) const {
  const uint64_t n = entries_[i].name;
  return names_->At(n >> 24, n & 0xFFFF);
}

std::string_view CatalogueEntries::FolderOf(size_t i) const {
  const Folder& f = folders_[entries_[i].folder];
  return paths_->At(f.path, f.length);
}

size_t CatalogueEntries::held_bytes() const {
  return entries_.held_bytes() + folders_.capacity() * sizeof(Folder) + names_->held_bytes() +
         paths_->held_bytes();
}

void CatalogueEntries::Load(const std::string& databases_folder,
                            const std::vector<CatalogueDatabase>& databases, const EntryFilter& filter) {
  *this = CatalogueEntries();
  databases_ = databases;
  // Each database is read into a part of its own, two at a time (the machine's two cores), then the
  // parts are joined in the order given. A part is dropped as soon as it is joined, so the records
  // are held twice only for one database at a time.
  std::vector<CatalogueEntries> parts(databases.size());
  std::vector<std::string> why(databases.size());
  std::vector<char> read(databases.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t d; (d = next.fetch_add(1)) < databases.size();) {
      parts[d].databases_ = databases;
      try {
        read[d] = parts[d].LoadOne(databases_folder, d, filter, why[d]) ? 1 : 0;
      } catch (const std::bad_alloc&) {
        why[d] = ItemFilePath(databases_folder, databases[d].real_name) + ": out of memory";
        parts[d] = CatalogueEntries();
      }
    }
  };
  std::thread helper;
  if (databases.size() > 1) helper = std::thread(work);
  work();
  if (helper.joinable()) helper.join();
  for (size_t d = 0; d < databases.size(); ++d) {
    if (read[d])
      Append(std::move(parts[d]));
    else
      failures_.push_back({d, why[d]});
    parts[d] = CatalogueEntries();
  }
}

void CatalogueEntries::Append(CatalogueEntries&& part) {
  const uint64_t name_blocks = names_->TakeBlocks(*part.names_),
                 path_blocks = paths_->TakeBlocks(*part.paths_);
  const auto folders_before = static_cast<uint32_t>(folders_.size());
  for (Folder f : part.folders_) {
    f.path += path_blocks << kBlockBits;
    folders_.push_back(f);
  }
  if (!part.hashes_.empty() || !hashes_.empty()) {
    hashes_.resize(entries_.size());
    if (part.hashes_.empty())
      hashes_.resize(entries_.size() + part.entries_.size());
    else
      hashes_.insert(hashes_.end(), part.hashes_.begin(), part.hashes_.end());
    part.hashes_ = {};
  }
  for (size_t i = 0; i < part.entries_.size(); ++i) {
    Entry e = part.entries_[i];
    e.folder += folders_before;
    e.name += (name_blocks << kBlockBits) << 24;
    entries_.push_back(e);
  }
  skipped_lines_ += part.skipped_lines_;
}

bool CatalogueEntries::LoadOne(const std::string& databases_folder, size_t database,
                               const EntryFilter& filter, std::string& why) {
  const std::string& real_name = databases_[database].real_name;
  // Both files are opened under the shared lock, so a pair swapped in meanwhile is read whole or not
  // at all. A folder where no lock can be taken (read-only media) is read without it.
  auto pair_lock = LockPairForReading(databases_folder, real_name);
  auto folder_list = FolderList::Load(FolderFilePath(databases_folder, real_name));
  if (!folder_list) {
    why = folder_list.error().message;
    return false;
  }
  ItemBlockReader reader;
  const std::string item_path = ItemFilePath(databases_folder, real_name);
  if (auto err = reader.Open(item_path)) {
    why = err->message;
    return false;
  }
  // The hash file is checked against the pair while the lock still holds it.
  DatabaseHashes hashes;
  const bool hashed = hashes.Open(databases_folder, real_name);
  if (pair_lock) pair_lock->Release();

  std::vector<int64_t> sizes = filter.sizes;
  std::sort(sizes.begin(), sizes.end());
  int64_t folder_number = -1;  // the folder of the last kept entry
  bool folder_passes = true;   // whether that folder is the one the filter asks for
  int64_t last_number = -1;
  uint32_t ordinal = 0;  // of the next item line
  std::string_view block;
  for (;;) {
    if (!reader.Next(block)) {
      why = item_path + ": read error";
      return false;
    }
    if (block.empty()) break;
    while (!block.empty()) {
      std::string_view line;
      TakeIndexLine(block, line);
      const uint32_t line_ordinal = ordinal++;
      ItemRecord rec;
      int64_t number, size, modified;
      if (!ParseItemLine(line, rec) || !ReadNumber(rec.folder_number, number) || number < 0 ||
          !ReadNumber(rec.size, size) || !ReadNumber(rec.modified, modified) ||
          rec.name.size() > kMaxNameLength) {
        ++skipped_lines_;
        continue;
      }
      if (number < last_number) {
        why = item_path + ": folder numbers go backwards (damaged index)";
        return false;
      }
      last_number = number;
      if (IsFolderType(rec.type)) continue;
      if (size < filter.min_size) continue;
      if (!sizes.empty() && !std::binary_search(sizes.begin(), sizes.end(), size)) continue;
      if (filter.name && rec.name != *filter.name) continue;
      if (number != folder_number) {
        std::string_view path;
        switch (folder_list->PathOf(number, path)) {
          case FolderList::Answer::kFound:
            break;
          case FolderList::Answer::kMissing:
            ++skipped_lines_;  // no folder record: nothing to place the entry in
            continue;
          case FolderList::Answer::kBackwards:
          case FolderList::Answer::kDamaged:
            why = folder_list->error().empty() ? item_path + ": damaged index" : folder_list->error();
            return false;
        }
        folder_number = number;
        folder_passes = !filter.folder || path == *filter.folder;
        if (folder_passes)
          folders_.push_back(
              {paths_->Add(path), static_cast<uint32_t>(path.size()), static_cast<uint32_t>(database)});
      }
      if (!folder_passes) continue;
      const uint64_t name_at = names_->Add(rec.name);
      entries_.push_back(
          {size, modified,
           (name_at << 24) | (uint64_t{static_cast<unsigned char>(rec.type)} << 16) | rec.name.size(),
           static_cast<uint32_t>(folders_.size() - 1), HashName(rec.name)});
      if (hashed) {
        hashes_.resize(entries_.size());
        if (auto h = hashes.Of(line_ordinal, size)) hashes_.back() = *h;
      }
    }
  }
  if (!folder_list->Finish()) {
    why = folder_list->error();
    return false;
  }
  return true;
}

}  // namespace quelstor
