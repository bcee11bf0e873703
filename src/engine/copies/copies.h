// Copies across databases: where else a file is, which files have no second copy, which files exist
// several times.
//
// Two files are copies when their sizes are equal, their names are equal byte for byte (a disk that
// tells "Photo.JPG" from "photo.jpg" holds two different files) and their modification times are at
// most kCopyTimeSlack seconds apart: FAT keeps times in two-second steps, so a copy on such a disk
// reads up to two seconds off its original. Folders are never copies. An entry is never its own copy.
//
// A database can record content hashes (indexing/content_hashes.h). Two files that both have one are
// copies when their sizes and hashes are equal, whatever their names and times: the bytes decide, so a
// renamed copy is found and two files of one name, size and time with other bytes are not copies. A
// pair where one side has no hash falls back on name and time.
//
// The rule lives in AreCopies (and in the keys the entries are sorted by: size then name hash, which
// brings every pair of the name rule together; size then content hash for the pairs of hashed files).
// With hashes the relation is no longer an equivalence (a file without a hash can be the copy, by name,
// of two hashed files whose bytes differ): the groups of FindDuplicateGroups are then the connected
// sets of the relation, which keeps both promises below.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "copies/catalogue_entries.h"
#include "search/found_file.h"

namespace quelstor {

class ShownText;

inline constexpr int64_t kCopyTimeSlack = 2;

// What decides whether two files are copies.
struct CopyKey {
  int64_t size = 0;
  int64_t modified = 0;
  std::string_view name;
  std::optional<ContentHash> hash;  // when the file's database records content hashes
};

bool AreCopies(const CopyKey& a, const CopyKey& b);

CopyKey KeyOf(const CatalogueEntries& entries, size_t i);

// The entries that are copies of `target`, in catalogue order. `target` itself, when it is among
// the entries, is there too (it has its own size, name and time).
std::vector<uint32_t> FindCopiesOf(const CatalogueEntries& entries, const CopyKey& target);

// The files of the databases marked in `check` (by database index) that have no copy in any database
// marked in `within`, in catalogue order, with their sizes added up. A database may be in both sets:
// its files are then checked against its own other files too, never against themselves.
struct UniqueFiles {
  std::vector<uint32_t> entries;
  uint64_t total_size = 0;
};
UniqueFiles FindUnique(const CatalogueEntries& entries, const std::vector<bool>& check,
                       const std::vector<bool>& within);

// Groups of copies among all entries. Without hashes a group holds files of one size and name whose
// times, in order, are each at most kCopyTimeSlack after the one before; with hashes, the files joined
// by the rule above, directly or through other members. Either way every member is a copy of another
// member, and every copy of a member is in its group. Times that creep on (saved every two seconds) can make
// two members of one group lie further apart than that; kept together, no copy goes unlisted.
//
// Order: the most bytes in copies first (size x (members - 1): what all but one copy take), then the
// larger file, then the group whose first member comes first in the catalogue. Members are in
// catalogue order.
struct CopyGroups {
  struct Group {
    size_t first;    // into members
    uint32_t count;  // two or more
    int64_t size;
    uint64_t copy_bytes;  // size x (count - 1), saturated at the largest uint64_t
  };
  std::vector<Group> groups;
  std::vector<uint32_t> members;
};
CopyGroups FindDuplicateGroups(const CatalogueEntries& entries);

// The row of entry `i` as the results list and qel's printers show it.
TFoundFile FoundFileOf(const CatalogueEntries& entries, size_t i, const ShownText& shown);

}  // namespace quelstor
