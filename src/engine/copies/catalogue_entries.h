// The files of a set of databases, held compactly for the questions that compare every entry with every
// other: where else a file is, which files have no second copy, which files exist several times.
//
// A catalogue of several disks holds millions of entries, and those questions need every one of them
// at once, so no row of cell texts (TFoundFile) is made while reading: each file is a 32-byte record
// (size, time, where its name lies in an arena, its folder, a hash of its name), names and folder paths
// are kept once in arenas of 1 MB blocks, and rows are built only for what is shown
// (copies.h, FoundFileOf). Folders are not kept: a folder is never a copy of anything.
//
// The databases are read one after the other, each through the readers of the search
// (search/index_reader.h): both files opened under the shared lock, the item file in blocks, folder
// paths looked up forward. Two databases are read at once, each on its own thread. A database that
// records content hashes (indexing/content_hashes.h) gives each file its hash, 16 bytes more per entry,
// kept apart so that a catalogue without hashes holds nothing for them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexing/content_hashes.h"
#include "search/page_buffer.h"

namespace quelstor {

// One database to read: its index files' base name and the title its rows show.
struct CatalogueDatabase {
  std::string real_name;
  std::string title;
};

// Which files to keep while reading (fewer records, less memory); every test given must hold.
struct EntryFilter {
  int64_t min_size = 0;
  std::vector<int64_t> sizes;         // when not empty: only these sizes (any order)
  std::optional<std::string> name;    // only this name, byte for byte
  std::optional<std::string> folder;  // only entries of this folder path (as stored, trailing "/")
};

class CatalogueEntries {
 public:
  // A file: 32 bytes.
  struct Entry {
    int64_t size;
    int64_t modified;  // local wall-clock Unix seconds, as stored
    uint64_t name;     // arena offset << 24 | type letter << 16 | name length
    uint32_t folder;   // index into the folder table (which also names the database)
    uint32_t name_hash;
  };

  // A database that could not be read: its index in the list given to Load and why.
  struct Failure {
    size_t database;
    std::string message;
  };

  CatalogueEntries();
  ~CatalogueEntries();
  CatalogueEntries(CatalogueEntries&&) noexcept;
  CatalogueEntries& operator=(CatalogueEntries&&) noexcept;

  // Reads the files of `databases` (in that order) from `databases_folder` that pass `filter`.
  // Entries keep the catalogue's order: database by database, each in the order of its item file.
  // A database whose files cannot be opened, or that turns out damaged, is listed in failures() and
  // contributes nothing (none of its entries are kept, so no answer rests on half a disk); item lines
  // without the record shape are skipped and counted.
  void Load(const std::string& databases_folder, const std::vector<CatalogueDatabase>& databases,
            const EntryFilter& filter = {});

  size_t size() const { return entries_.size(); }
  const Entry& at(size_t i) const { return entries_[i]; }
  std::string_view NameOf(size_t i) const;
  std::string_view FolderOf(size_t i) const;
  char TypeOf(size_t i) const { return static_cast<char>((entries_[i].name >> 16) & 0xFF); }
  // Index of the entry's database in the list given to Load.
  size_t DatabaseOf(size_t i) const { return folders_[entries_[i].folder].database; }
  const CatalogueDatabase& database(size_t d) const { return databases_[d]; }
  size_t database_count() const { return databases_.size(); }

  const std::vector<Failure>& failures() const { return failures_; }
  uint64_t skipped_lines() const { return skipped_lines_; }

  // Bytes held (records, folder table, arenas), for the benchmark's figures.
  size_t held_bytes() const;

  // The hash kept in Entry::name_hash, for a name looked up from outside.
  static uint32_t HashName(std::string_view name);

  // The content hash of entry `i`, from its database's hash file, when the database records them and
  // the file was hashed at the size its record gives; none otherwise.
  bool has_hashes() const { return !hashes_.empty(); }
  const ContentHash* HashOf(size_t i) const {
    if (i >= hashes_.size()) return nullptr;
    const ContentHash& h = hashes_[i];
    return h.high == 0 && h.low == 0 ? nullptr : &h;
  }

 private:
  class Arena;
  struct Folder {
    uint64_t path;  // arena offset
    uint32_t length;
    uint32_t database;
  };

  // Puts the records of a part read on its own behind these.
  void Append(CatalogueEntries&& part);
  // Reads one database; false (with `why`) when it must be left out whole.
  bool LoadOne(const std::string& databases_folder, size_t database, const EntryFilter& filter,
               std::string& why);

  std::vector<CatalogueDatabase> databases_;
  // The records in blocks of 1 MB whose pages are present from the start: no copy to a larger
  // vector midway (which would need twice the memory for a moment) and no fault per page.
  class Entries {
   public:
    static constexpr unsigned kBits = 15;  // 32768 records of 32 bytes a block
    size_t size() const { return size_; }
    const Entry& operator[](size_t i) const {
      return reinterpret_cast<const Entry*>(blocks_[i >> kBits].data())[i & ((size_t{1} << kBits) - 1)];
    }
    void push_back(const Entry& e);
    void truncate(size_t n) { size_ = n; }
    void clear() { blocks_.clear(), size_ = 0; }
    size_t held_bytes() const { return blocks_.size() * (sizeof(Entry) << kBits); }

   private:
    std::vector<PageBuffer> blocks_;
    size_t size_ = 0;
  };
  Entries entries_;
  std::vector<Folder> folders_;
  std::unique_ptr<Arena> names_, paths_;
  std::vector<Failure> failures_;
  uint64_t skipped_lines_ = 0;
  // By entry, only while some database read has a hash file; {0, 0} is no hash (XXH3-128 gives it
  // with a chance of 2^-128, and such a file would only lose its hash).
  std::vector<ContentHash> hashes_;
};

}  // namespace quelstor
