#include "copies/copies.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <new>
#include <optional>

#include "search/page_buffer.h"
#include "search/results_list.h"

namespace quelstor {

namespace {

bool TimesClose(int64_t a, int64_t b) {
  // In unsigned arithmetic the difference of any two times fits: no overflow for far-apart ones.
  const uint64_t d = a <= b ? static_cast<uint64_t>(b) - static_cast<uint64_t>(a)
                            : static_cast<uint64_t>(a) - static_cast<uint64_t>(b);
  return d <= static_cast<uint64_t>(kCopyTimeSlack);
}

// Every entry with its sort key: size, then a hash (of the name, or of the content), so that each
// possible pair of copies lies in one run of equal keys; the index keeps the catalogue order inside a run.
template <class Hash>
struct SortKey {
  int64_t size;
  Hash hash;
  uint32_t index;
  bool operator<(const SortKey& o) const {
    if (size != o.size) return size < o.size;
    if (hash != o.hash) return hash < o.hash;
    return index < o.index;
  }
};
using Key = SortKey<uint32_t>;

// Calls `visit(run)` for every run of entries of equal size and name, the run ordered by time (then by
// catalogue order). `take(i)` says which entries to look at; runs of one entry are visited only when
// `singles` is set.
template <class Take, class Visit>
void ForEachNameRun(const CatalogueEntries& entries, Take take, bool singles, Visit visit) {
  size_t n = 0;
  for (size_t i = 0; i < entries.size(); ++i) n += take(i) ? 1 : 0;
  if (n == 0) return;
  PageBuffer key_block(n * sizeof(Key));  // pages present at once: no fault per page
  if (!key_block.data()) throw std::bad_alloc();
  Key* const keys = reinterpret_cast<Key*>(key_block.data());
  for (size_t i = 0, k = 0; i < entries.size(); ++i)
    if (take(i)) keys[k++] = {entries.at(i).size, entries.at(i).name_hash, static_cast<uint32_t>(i)};
  std::sort(keys, keys + n);
  std::vector<uint32_t> run;
  for (size_t begin = 0; begin < n;) {
    size_t end = begin + 1;
    while (end < n && keys[end].size == keys[begin].size && keys[end].hash == keys[begin].hash) ++end;
    if (end - begin == 1) {
      if (singles) {
        run.assign(1, keys[begin].index);
        visit(run);
      }
      begin = end;
      continue;
    }
    run.clear();
    for (size_t k = begin; k < end; ++k) run.push_back(keys[k].index);
    // Names that share a hash but differ are told apart here (rarely needed: a run of one name is
    // only ordered by time); equal names come together by time.
    const std::string_view first = entries.NameOf(run[0]);
    const bool one_name =
        std::all_of(run.begin() + 1, run.end(), [&](uint32_t i) { return entries.NameOf(i) == first; });
    std::sort(run.begin(), run.end(), [&](uint32_t a, uint32_t b) {
      if (!one_name) {
        const int c = entries.NameOf(a).compare(entries.NameOf(b));
        if (c != 0) return c < 0;
      }
      if (entries.at(a).modified != entries.at(b).modified)
        return entries.at(a).modified < entries.at(b).modified;
      return a < b;
    });
    if (one_name) {
      visit(run);
      begin = end;
      continue;
    }
    std::vector<uint32_t> names;
    for (size_t s = 0; s < run.size();) {
      size_t e = s + 1;
      while (e < run.size() && entries.NameOf(run[e]) == entries.NameOf(run[s])) ++e;
      if (e - s > 1 || singles) {
        names.assign(run.begin() + static_cast<long>(s), run.begin() + static_cast<long>(e));
        visit(names);
      }
      s = e;
    }
    begin = end;
  }
}

using HashKey = SortKey<ContentHash>;

// Calls `visit(begin, end)` for every run of two or more entries with a content hash, of equal size and
// hash, in `keys` (filled here, catalogue order inside a run); `take(i)` says which entries to look at.
template <class Take, class Visit>
void ForEachHashRun(const CatalogueEntries& entries, Take take, Visit visit) {
  std::vector<HashKey> keys;
  for (size_t i = 0; i < entries.size(); ++i)
    if (const ContentHash* h = entries.HashOf(i); h && take(i))
      keys.push_back({entries.at(i).size, *h, static_cast<uint32_t>(i)});
  std::sort(keys.begin(), keys.end());
  for (size_t begin = 0; begin < keys.size();) {
    size_t end = begin + 1;
    while (end < keys.size() && keys[end].size == keys[begin].size && keys[end].hash == keys[begin].hash)
      ++end;
    if (end - begin > 1) visit(keys.data() + begin, keys.data() + end);
    begin = end;
  }
}

// Sets of entries joined pair by pair.
class JoinedSets {
 public:
  explicit JoinedSets(size_t n) : parent_(n) {
    for (size_t i = 0; i < n; ++i) parent_[i] = static_cast<uint32_t>(i);
  }
  uint32_t Find(uint32_t i) {
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];
      i = parent_[i];
    }
    return i;
  }
  void Join(uint32_t a, uint32_t b) {
    a = Find(a), b = Find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<uint32_t> parent_;
};

uint64_t CopyBytes(int64_t size, uint32_t count) {
  uint64_t bytes;
  if (__builtin_mul_overflow(static_cast<uint64_t>(size), uint64_t{count - 1}, &bytes))
    return std::numeric_limits<uint64_t>::max();
  return bytes;
}

// The groups when some entries have content hashes: the files joined by the copy rule, directly or
// through other members, each set of two or more a group.
void FindJoinedGroups(const CatalogueEntries& entries, CopyGroups& out) {
  JoinedSets sets(entries.size());
  auto hashed = [&](uint32_t i) { return entries.HashOf(i) != nullptr; };
  // By name and time, where one side has no hash. In a run ordered by time, a file without a hash is
  // joined to every close file back to the previous file without a hash (which was joined to the
  // close ones before it in turn), and a hashed file to the latest close file without a hash.
  ForEachNameRun(
      entries, [](size_t) { return true; }, false,
      [&](const std::vector<uint32_t>& run) {
        std::optional<size_t> plain;  // position of the latest file without a hash
        for (size_t k = 0; k < run.size(); ++k) {
          const int64_t t = entries.at(run[k]).modified;
          if (hashed(run[k])) {
            if (plain && TimesClose(entries.at(run[*plain]).modified, t)) sets.Join(run[*plain], run[k]);
            continue;
          }
          for (size_t j = k; j-- > 0 && TimesClose(entries.at(run[j]).modified, t);) {
            sets.Join(run[j], run[k]);
            if (!hashed(run[j])) break;
          }
          plain = k;
        }
      });
  // By bytes.
  ForEachHashRun(
      entries, [](size_t) { return true; },
      [&](const HashKey* begin, const HashKey* end) {
        for (const HashKey* k = begin + 1; k != end; ++k) sets.Join(begin->index, k->index);
      });
  // Each set of two or more, its members in catalogue order (a set's first member is its root).
  std::vector<uint32_t> count(entries.size(), 0);
  for (uint32_t i = 0; i < entries.size(); ++i) ++count[sets.Find(i)];
  std::vector<std::pair<uint32_t, uint32_t>> members;  // root, entry
  for (uint32_t i = 0; i < entries.size(); ++i)
    if (count[sets.Find(i)] > 1) members.emplace_back(sets.Find(i), i);
  std::sort(members.begin(), members.end());
  for (size_t s = 0; s < members.size();) {
    size_t e = s + 1;
    while (e < members.size() && members[e].first == members[s].first) ++e;
    const size_t first = out.members.size();
    for (size_t k = s; k < e; ++k) out.members.push_back(members[k].second);
    const int64_t size = entries.at(members[s].second).size;
    const auto n = static_cast<uint32_t>(e - s);
    out.groups.push_back({first, n, size, CopyBytes(size, n)});
    s = e;
  }
}

}  // namespace

bool AreCopies(const CopyKey& a, const CopyKey& b) {
  if (a.size != b.size) return false;
  if (a.hash && b.hash) return *a.hash == *b.hash;
  return a.name == b.name && TimesClose(a.modified, b.modified);
}

CopyKey KeyOf(const CatalogueEntries& entries, size_t i) {
  CopyKey key{entries.at(i).size, entries.at(i).modified, entries.NameOf(i), std::nullopt};
  if (const ContentHash* h = entries.HashOf(i)) key.hash = *h;
  return key;
}

std::vector<uint32_t> FindCopiesOf(const CatalogueEntries& entries, const CopyKey& target) {
  std::vector<uint32_t> out;
  const uint32_t hash = CatalogueEntries::HashName(target.name);
  const bool by_bytes = target.hash && entries.has_hashes();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries.at(i).size == target.size &&
        (entries.at(i).name_hash == hash || (by_bytes && entries.HashOf(i))) &&
        AreCopies(KeyOf(entries, i), target))
      out.push_back(static_cast<uint32_t>(i));
  return out;
}

UniqueFiles FindUnique(const CatalogueEntries& entries, const std::vector<bool>& check,
                       const std::vector<bool>& within) {
  // The sets of each entry, looked up once in catalogue order (the folder table is read forward).
  constexpr uint8_t kCheck = 1, kWithin = 2;
  std::vector<uint8_t> role(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t d = entries.DatabaseOf(i);
    role[i] = static_cast<uint8_t>((d < check.size() && check[d] ? kCheck : 0) |
                                   (d < within.size() && within[d] ? kWithin : 0));
  }
  // A file has a copy when a file of `within` is its copy by name and time (one of the two without a
  // content hash) or by bytes (both with one).
  std::vector<bool> has_copy(entries.size(), false);
  const bool hashes = entries.has_hashes();
  auto hashed = [&](uint32_t i) { return hashes && entries.HashOf(i) != nullptr; };
  ForEachNameRun(
      entries, [&](size_t i) { return role[i] != 0; }, false,
      [&](const std::vector<uint32_t>& run) {
        // The run is ordered by time: a file has a copy when the latest earlier time, or the earliest
        // later time, of a file of `within` is close enough; for a hashed file only files without a
        // hash count here (two hashed files are decided by their bytes). Its own time is not among them.
        for (int pass = 0; pass < 2; ++pass) {
          std::optional<int64_t> any, plain;  // last time of a `within` file; of one without a hash
          for (size_t step = 0; step < run.size(); ++step) {
            const uint32_t i = run[pass == 0 ? step : run.size() - 1 - step];
            const int64_t t = entries.at(i).modified;
            const std::optional<int64_t>& other = hashed(i) ? plain : any;
            if ((role[i] & kCheck) && other && TimesClose(*other, t)) has_copy[i] = true;
            if (role[i] & kWithin) {
              any = t;
              if (!hashed(i)) plain = t;
            }
          }
        }
      });
  if (hashes)
    ForEachHashRun(
        entries, [&](size_t i) { return role[i] != 0; },
        [&](const HashKey* begin, const HashKey* end) {
          size_t in_within = 0;
          for (const HashKey* k = begin; k != end; ++k) in_within += (role[k->index] & kWithin) ? 1 : 0;
          for (const HashKey* k = begin; k != end; ++k)
            if ((role[k->index] & kCheck) && in_within > ((role[k->index] & kWithin) ? 1u : 0u))
              has_copy[k->index] = true;
        });
  std::vector<bool> unique(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) unique[i] = (role[i] & kCheck) && !has_copy[i];
  UniqueFiles out;
  for (size_t i = 0; i < entries.size(); ++i)
    if (unique[i]) {
      out.entries.push_back(static_cast<uint32_t>(i));
      out.total_size += static_cast<uint64_t>(entries.at(i).size);
    }
  return out;
}

CopyGroups FindDuplicateGroups(const CatalogueEntries& entries) {
  CopyGroups out;
  if (entries.has_hashes()) {
    FindJoinedGroups(entries, out);
  } else {
    ForEachNameRun(
        entries, [](size_t) { return true; }, false,
        [&](const std::vector<uint32_t>& run) {
          // A group goes on while each time is close to the one before it: every member has a copy
          // among the others, and no copy of a member is left out of its group.
          for (size_t s = 0; s < run.size();) {
            size_t e = s + 1;
            while (e < run.size() && TimesClose(entries.at(run[e - 1]).modified, entries.at(run[e]).modified))
              ++e;
            if (e - s > 1) {
              const size_t first = out.members.size();
              out.members.insert(out.members.end(), run.begin() + static_cast<long>(s),
                                 run.begin() + static_cast<long>(e));
              std::sort(out.members.begin() + static_cast<long>(first), out.members.end());
              const int64_t size = entries.at(run[s]).size;
              const auto count = static_cast<uint32_t>(e - s);
              out.groups.push_back({first, count, size, CopyBytes(size, count)});
            }
            s = e;
          }
        });
  }
  std::sort(out.groups.begin(), out.groups.end(),
            [&](const CopyGroups::Group& a, const CopyGroups::Group& b) {
              if (a.copy_bytes != b.copy_bytes) return a.copy_bytes > b.copy_bytes;
              if (a.size != b.size) return a.size > b.size;
              return out.members[a.first] < out.members[b.first];
            });
  return out;
}

TFoundFile FoundFileOf(const CatalogueEntries& entries, size_t i, const ShownText& shown) {
  char size[24], modified[24];
  const auto s = std::to_chars(size, size + sizeof size, entries.at(i).size);
  const auto m = std::to_chars(modified, modified + sizeof modified, entries.at(i).modified);
  return MakeFoundFile(entries.NameOf(i), entries.FolderOf(i), entries.TypeOf(i),
                       std::string_view(size, static_cast<size_t>(s.ptr - size)),
                       std::string_view(modified, static_cast<size_t>(m.ptr - modified)),
                       entries.database(entries.DatabaseOf(i)).title, shown);
}

}  // namespace quelstor
