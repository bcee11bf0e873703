/*
 * Each change to the registry runs as one cycle: take the lock, read the rows from disk, let a
 * callback edit them, write them back and rebuild the search rows. One form writes the registry
 * alone; the other lands it together with further files in a single swap. The merge functions
 * touch no file: they pair a window's rows with the file's by RealName and occurrence, and both
 * finish a paired row with KeepWindowFields.
 */
#include "core/registry_update.h"

#include <map>
#include <utility>

#include "core/catalogue_lock.h"
#include "core/pair_swap.h"

namespace quelstor {

Result<RegistryLoad> UpdateDataBases(const std::string& databases_folder, const ShownText& shown, const RegistryChange& change) {
  // The lock comes before the read: a write by another process between this read and the write
  // below would otherwise be overwritten. The local holds it until return, on the error paths too.
  auto lock = RegistryLock::Acquire(databases_folder);
  if (!lock) return lock.error();
  Result<RegistryLoad> load = ReadDataBases(databases_folder, shown);
  if (!load) return load.error();
  if (Status failed = change(load->rows)) return *failed;
  if (Status failed = WriteDataBases(databases_folder, load->rows)) return *failed;
  // ReadDataBases built the search rows before `change` ran. A database whose TotalItems went from
  // 0 to 5 would be missing without this second build.
  load->search_rows = BuildSearchRows(load->rows);
  return load;
}

Result<RegistryLoad> UpdateCatalogue(const std::string& databases_folder, const ShownText& shown, const RegistryFileChange& change) {
  CatalogueFileChanges changes;
  // Serves the exits before the swap. It captures `changes` by reference, so it also reaches
  // temporaries a failing callback had already added.
  auto discard = [&] {
    for (TemporaryFile& f : changes.files) DiscardTemporary(f);
  };
  auto lock = RegistryLock::Acquire(databases_folder);
  if (!lock) return lock.error();
  Result<RegistryLoad> load = ReadDataBases(databases_folder, shown);
  if (!load) return load.error();
  if (Status failed = change(load->rows, changes)) {
    discard();
    return *failed;
  }
  const std::string registry_path = databases_folder + std::string(kRegistryFileName);
  // The registry joins the removals here, so the edited rows are returned to the caller but not
  // written anywhere.
  if (changes.remove_registry) {
    changes.removals.emplace_back(kRegistryFileName);
  } else {
    auto registry = WriteTemporaryBeside(registry_path, SerializeDataBases(load->rows));
    if (!registry) {
      discard();
      return registry.error();
    }
    changes.files.push_back(std::move(*registry));
  }
  if (Status failed = SwapInTogether(databases_folder, kCatalogueSwapName, changes.files, changes.removals))
    return *failed;
  load->search_rows = BuildSearchRows(load->rows);
  return load;
}

long FindByRealName(const std::vector<TDatabaseEntry>& rows, const std::string& real_name) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].RealName == real_name) return static_cast<long>(i);
  return -1;
}

std::vector<TDatabaseEntry> MergeWindowRows(const std::vector<TDatabaseEntry>& window,
                                            std::vector<TDatabaseEntry> disk) {
  std::map<std::string, std::vector<size_t>> by_name;  // RealName -> rows of `disk`, in file order
  // Filled from the last row backwards so that back() gives the earliest unused one: rows 0 and 2
  // sharing a RealName are stored as {2, 0} and handed out as 0, then 2.
  for (size_t i = disk.size(); i-- > 0;) by_name[disk[i].RealName].push_back(i);
  std::vector<bool> taken(disk.size(), false);
  std::vector<TDatabaseEntry> out;
  out.reserve(disk.size());
  for (const TDatabaseEntry& mine : window) {
    auto it = by_name.find(mine.RealName);
    if (it == by_name.end() || it->second.empty()) continue;  // deleted by someone else
    const size_t d = it->second.back();
    it->second.pop_back();
    // The row is moved from next, so the mark also keeps the second loop from appending an emptied
    // row.
    taken[d] = true;
    TDatabaseEntry row = std::move(disk[d]);
    KeepWindowFields(mine, row);
    out.push_back(std::move(row));
  }
  // Counts on from the window's size, not from out.size(), because kept rows keep their numbers.
  // If a window of 5 loses row 3, the rest stay 1, 2, 4, 5 and a new row gets 6.
  size_t number = window.size();
  for (size_t d = 0; d < disk.size(); ++d) {
    if (taken[d]) continue;
    disk[d].Number = std::to_string(++number);
    out.push_back(std::move(disk[d]));
  }
  return out;
}

namespace {

// "RealName", NUL, occurrence: the k-th row of a RealName matches the k-th row of it elsewhere.
std::vector<std::string> Keys(const std::vector<TDatabaseEntry>& rows) {
  std::map<std::string, int> seen;
  std::vector<std::string> keys;
  keys.reserve(rows.size());
  // Two rows named "db" get the occurrences 0 and 1. The NUL keeps the name apart from the digits,
  // so "db1" with occurrence 0 cannot equal "db" with occurrence 10.
  for (const auto& r : rows) keys.push_back(r.RealName + '\0' + std::to_string(seen[r.RealName]++));
  return keys;
}

// The fields Databases.ini stores, by their index in TDatabaseEntry, with the display field that is
// derived from each (or -1). Checked and TypeSheduled are handled apart.
constexpr std::pair<int, int> kStored[] = {{2, -1},  {16, 3},  {17, 4},  {20, 5},  {15, 6},
                                           {7, -1},  {18, 8},  {10, -1}, {11, -1}, {12, -1},
                                           {13, -1}, {14, -1}, {19, -1}, {23, 9}};

}  // namespace

std::vector<TDatabaseEntry> ApplyWindowChanges(const std::vector<TDatabaseEntry>& base,
                                               const std::vector<TDatabaseEntry>& window,
                                               std::vector<TDatabaseEntry> disk) {
  // The keys are taken before any row of `disk` is moved out; the last loop still needs them.
  const auto base_keys = Keys(base), window_keys = Keys(window), disk_keys = Keys(disk);
  std::map<std::string, size_t> in_base, in_disk;
  for (size_t i = 0; i < base.size(); ++i) in_base.emplace(base_keys[i], i);
  for (size_t i = 0; i < disk.size(); ++i) in_disk.emplace(disk_keys[i], i);
  std::vector<TDatabaseEntry> out;
  std::vector<bool> used(disk.size(), false);
  for (size_t w = 0; w < window.size(); ++w) {
    const TDatabaseEntry& mine = window[w];
    auto b = in_base.find(window_keys[w]);
    if (b == in_base.end()) {  // added by the window
      out.push_back(mine);
      continue;
    }
    auto d = in_disk.find(window_keys[w]);
    if (d == in_disk.end()) continue;  // deleted by someone else meanwhile
    used[d->second] = true;
    const TDatabaseEntry& old = base[b->second];
    TDatabaseEntry row = std::move(disk[d->second]);
    // A three-way merge by field. With Every "1" in base and file and "2" in the window, the row
    // gets "2"; with TotalItems "10" in base and window and "25" in the file, it stays "25". When
    // both sides changed a field, the window wins.
    for (auto [field, shown] : kStored) {
      if (mine.Field(field) == old.Field(field)) continue;
      row.Field(field) = mine.Field(field);
      if (shown >= 0) row.Field(shown) = mine.Field(shown);
    }
    KeepWindowFields(mine, row);
    out.push_back(std::move(row));
  }
  // A file row not used above is either new to the file or one the window removed. Its key in
  // `base` tells them apart: found there, the window once had it and dropped it, so it is left
  // out.
  for (size_t d = 0; d < disk.size(); ++d)
    if (!used[d] && !in_base.count(disk_keys[d])) {  // added by others
      disk[d].Number = std::to_string(out.size() + 1);
      out.push_back(std::move(disk[d]));
    }
  return out;
}

// SerializeDataBases writes Checked as the Active line, so through ApplyWindowChanges the window's
// tick reaches the file even where the file's own differs.
void KeepWindowFields(const TDatabaseEntry& window, TDatabaseEntry& row) {
  row.Number = window.Number;
  row.Checked = window.Checked;
  row.Status = window.Status;
  row.TypeStatus = window.TypeStatus;
  row.SheduledRun = window.SheduledRun;
}

// Raw values and their shown forms are copied in pairs, since nothing here derives one from the
// other again. A field added to one side needs its partner too.
void CopyEditedFields(const TDatabaseEntry& from, TDatabaseEntry& to) {
  to.NameDatabase = from.NameDatabase;
  to.IncludedFolder = from.IncludedFolder;
  to.Include = from.Include;
  to.ExcludedFolder = from.ExcludedFolder;
  to.Exclude = from.Exclude;
  to.ScheduledText = from.ScheduledText;
  to.TypeSheduled = from.TypeSheduled;
  to.Every = from.Every;
  to.TimeEvery = from.TimeEvery;
  to.StartDate = from.StartDate;
  to.StartTime = from.StartTime;
  to.ID = from.ID;
}

// The title, folder lists and schedule settings of `to` stay as they are. StartDate and StartTime
// are also copied by CopyEditedFields, so for these two the later call wins.
void CopyIndexResult(const TDatabaseEntry& from, TDatabaseEntry& to) {
  to.Status = from.Status;
  to.TypeStatus = from.TypeStatus;
  to.TimeIndex = from.TimeIndex;
  to.TotalItems = from.TotalItems;
  to.Items = from.Items;
  to.SizeDatabase = from.SizeDatabase;
  to.DatabaseSize = from.DatabaseSize;
  to.LastUpdate = from.LastUpdate;
  to.LastUpdateText = from.LastUpdateText;
  to.StartDate = from.StartDate;
  to.StartTime = from.StartTime;
}

}  // namespace quelstor
