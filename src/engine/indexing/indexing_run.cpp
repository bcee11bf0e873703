#include "indexing/indexing_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "core/atomic_file.h"
#include "core/catalogue_lock.h"
#include "core/database_options_file.h"
#include "core/display_format.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "core/run_outcomes.h"
#include "core/text_util.h"
#include "core/unix_time.h"
#include "format/index_format.h"
#include "indexing/content_hashes.h"
#include "indexing/folder_scanner.h"
#include "indexing/index_writer.h"
#include "indexing/next_run.h"
#include "previews/previews_pass.h"

namespace quelstor {

namespace {

// The folders of an Include or Exclude value, each followed by the field separator.
std::vector<std::string> SplitFolders(std::string_view list) {
  std::vector<std::string> folders;
  for (std::string_view f : SplitOn(list, kFieldSep)) folders.emplace_back(f);
  return folders;
}

// The first "<...>" group of the rest of an ID, which the call then drops (with what precedes it).
std::string TakeIdGroup(std::string_view& id) {
  size_t open = id.find('<');
  size_t close = open == std::string_view::npos ? open : id.find('>', open);
  if (close == std::string_view::npos) {
    id = {};
    return {};
  }
  std::string group(id.substr(open, close - open + 1));
  id.remove_prefix(close + 1);
  return group;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class Check { kOk, kDifferentDisk, kPathNotFound };

bool IsEmptyFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  bool empty = true;
  while (dirent* d = ::readdir(dir)) {
    std::string_view n = d->d_name;
    if (n != "." && n != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

// Whether the database's current index holds an entry directly in the folder recorded as `folder`
// (an included folder, with its trailing delimiter). Item records come by rising folder number, so
// the scan of the item file ends at the first number past the last match.
bool IndexHeldEntriesUnder(const std::string& databases, const std::string& real_name,
                           const std::string& folder) {
  auto folders = ReadWholeFile(FolderFilePath(databases, real_name));
  if (!folders) return false;
  std::vector<int64_t> numbers;
  std::string_view rest = *folders, line;
  FolderRecord folder_line;
  while (TakeIndexLine(rest, line))
    if (SplitFolderLine(line, folder_line) && folder_line.path == folder)
      numbers.push_back(ParseInt64(folder_line.number, -1));
  if (numbers.empty()) return false;
  auto items = ReadWholeFile(ItemFilePath(databases, real_name));
  if (!items) return false;
  rest = *items;
  TakeIndexLine(rest, line);  // the header
  const int64_t last = *std::max_element(numbers.begin(), numbers.end());
  ItemHead head;
  while (TakeIndexLine(rest, line)) {
    if (!SplitItemHead(line, head)) continue;
    const int64_t n = ParseInt64(head.folder_number, -1);
    if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) return true;
    if (n > last) break;
  }
  return false;
}

// The disks and the existence of the included folders against the identity stored in ID. Unmounting
// a disk leaves its mount point behind as an empty folder on the disk above it, while another card
// put in the same reader is mounted at the very same folder: the two must not be confused.
// - the disk at the folder's path is the recorded one (same "<serial>", or both "<null>"): the folder
//   must exist, and a folder recorded without a serial that is now empty while the current index held
//   entries directly in it is not found (an unmounted FUSE or network disk: indexing it would empty
//   the catalogue);
// - the recorded disk is mounted, but elsewhere, or ID has no group for the folder: a different disk
//   is at the folder's path;
// - the recorded disk is mounted nowhere (or was recorded without a serial and another disk is at the
//   path now): an absent folder, or an empty folder that is nobody's mount point, is not found; a
//   folder that holds entries, or that another identified disk is mounted on, is a different disk.
// A folder on no listed disk (a relative path) is only checked for existence. An empty folder entry is
// a missing path; "/" itself is the root folder here, not an empty entry.
Check CheckFolders(const std::vector<std::string>& include, std::string_view id,
                   const std::vector<LogicalDisk>& disks, const std::string& databases,
                   const std::string& real_name) {
  for (const std::string& folder : include) {
    const std::string drive = DrivePartOf(folder, disks);
    const std::string group = TakeIdGroup(id);
    const bool has_serial = group.size() > 2 && group != kNullSerial;
    const std::string serial = has_serial ? group.substr(1, group.size() - 2) : std::string();
    const bool recorded_mounted =
        has_serial &&
        std::any_of(disks.begin(), disks.end(), [&](const LogicalDisk& d) { return d.serial == serial; });
    const LogicalDisk* there = nullptr;
    if (!drive.empty())
      for (const LogicalDisk& d : disks)
        if (d.name == drive) {
          there = &d;
          break;
        }
    const std::string token = !there                         ? std::string()
                              : there->serial == kNullSerial ? std::string(kNullSerial)
                                                             : "<" + there->serial + ">";
    const bool exists = !folder.empty() && IsFolder(WithTrailingDelim(folder));
    if (there && token != group) {
      // A group that is missing names no disk at all, which differs from every disk.
      if (recorded_mounted || group.size() <= 2) return Check::kDifferentDisk;
      if (!exists) return Check::kPathNotFound;
      const bool identified = there->serial != kNullSerial;
      const bool mount_point = WithTrailingDelim(there->name) == WithTrailingDelim(folder);
      if (identified && mount_point) return Check::kDifferentDisk;
      if (!IsEmptyFolder(folder) && (identified || has_serial)) return Check::kDifferentDisk;
      return Check::kPathNotFound;
    }
    if (has_serial && !recorded_mounted) return Check::kPathNotFound;  // on no listed disk now
    if (!exists) return Check::kPathNotFound;
    if (!has_serial && IsEmptyFolder(folder) &&
        IndexHeldEntriesUnder(databases, real_name, WithTrailingDelim(folder)))
      return Check::kPathNotFound;
  }
  return Check::kOk;
}

void MoveNextRun(TDatabaseEntry& row) {
  if (auto next = NextScheduledMoment(NowUnixSeconds(), row.Every, row.TimeEvery)) {
    row.StartDate = std::to_string(*next);
    row.StartTime = row.StartDate;
  }
}

bool IsDue(const TDatabaseEntry& row, size_t index, const IndexRunOptions& options) {
  if (!options.only_rows.empty())
    return std::find(options.only_rows.begin(), options.only_rows.end(), index) != options.only_rows.end();
  return options.scheduled ? row.SheduledRun == "True" : row.Checked;
}

// The side files made after each walk, in this order: each reads the finished pair and goes in with it.
const std::vector<const SidePass*>& SidePasses() {
  static const std::vector<const SidePass*> passes{
      &ContentHashPass(),
      &StoredPreviewsPass(),
  };
  return passes;
}

}  // namespace

bool HasDueRows(const std::vector<TDatabaseEntry>& rows, bool scheduled) {
  return scheduled || std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.Checked; });
}

IndexingRun::IndexingRun(AppFolders folders, const DiskInventory& inventory, const ShownText& shown)
    : folders_(std::move(folders)), inventory_(inventory), shown_(shown) {}

IndexingRun::~IndexingRun() = default;

IndexProgress IndexingRun::Progress() const {
  IndexProgress p;
  p.running = running_;
  if (!running_) return p;
  p.row = current_row_;
  p.working_status = scheduled_ ? status_code::kScheduledWorking : status_code::kWorking;
  p.database_title = current_title_;
  if (machine_) {
    p.items = machine_->items();
    p.current_item = machine_->current_item();
  }
  p.elapsed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - row_start_)
          .count();
  return p;
}

IndexRunReport IndexingRun::Run(std::vector<TDatabaseEntry>& rows, const IndexRunOptions& options,
                                const IndexRunHooks& hooks) {
  IndexRunReport report;
  if (running_) {
    report.refused = true;
    return report;
  }
  running_ = true;
  scheduled_ = options.scheduled;
  auto stop = [&] { return hooks.stop_requested && hooks.stop_requested(); };
  for (size_t i = 0; i < rows.size() && !report.stopped; ++i) {
    if (!IsDue(rows[i], i, options)) continue;
    current_row_ = i;  // what a progress tick inside this pump shows
    current_title_ = rows[i].NameDatabase;
    row_start_ = std::chrono::steady_clock::now();
    if (hooks.pump) hooks.pump();
    if (i >= rows.size()) break;  // rows removed from inside the pump, against the contract
    if (stop()) {
      report.stopped = true;
      break;
    }
    if (hooks.database_started) hooks.database_started(i);
    report.databases.push_back(ProcessRow(rows, i, options, hooks, report.stopped, report.registry_errors));
    if (hooks.database_done) hooks.database_done(i);
  }
  current_index_name_.clear();
  current_title_.clear();
  running_ = false;
  return report;
}

// Records a database's outcome in the registry as it is on disk, the row matched by RealName, under
// the registry lock; `pair` (when given) is swapped in together with the new Databases.ini (one
// journal, pair_swap.h), so the pair and the counts that describe it change together, crash or not. Only what
// this run decided is written: the whole result after a completed walk, else the next scheduled moment alone.
// The window's row then takes the file's fields (another process may have changed them), keeping its check
// mark and status. A database deleted meanwhile is left deleted and its new pair is dropped.
Status IndexingRun::Record(std::vector<TDatabaseEntry>& rows, size_t index, bool whole_result,
                           IndexFileWriter* pair, std::string_view code, bool& deleted,
                           SidePassesResult* side) {
  TDatabaseEntry& mine = rows[index];
  deleted = false;
  auto lock = RegistryLock::Acquire(folders_.databases);
  if (!lock) return lock.error();
  auto load = ReadDataBases(folders_.databases, shown_);
  if (!load) return load.error();
  const long at = FindByRealName(load->rows, mine.RealName);
  if (at < 0) {
    deleted = true;
    return std::nullopt;
  }
  TDatabaseEntry& row = load->rows[static_cast<size_t>(at)];
  if (whole_result) {
    CopyIndexResult(mine, row);
  } else {
    row.StartDate = mine.StartDate;
    row.StartTime = mine.StartTime;
  }
  // How this run of the database ended, for every process to show. The outcome only tells: when it
  // cannot be written, the result itself still lands.
  RunOutcomes outcomes;
  if (!code.empty()) {
    outcomes = ReadRunOutcomes(folders_.databases);
    outcomes[mine.RealName] = RunOutcome{std::string(code), static_cast<int64_t>(std::time(nullptr))};
    KeepOutcomesOf(load->rows, outcomes);
  }
  if (pair) {
    // The pair and the registry that counts it go in as one swap: a crash leaves both old or both new.
    auto registry = WriteTemporaryBeside(folders_.databases + std::string(kRegistryFileName),
                                         SerializeDataBases(load->rows));
    if (!registry) return registry.error();
    std::vector<TemporaryFile> also{*registry};
    if (!code.empty())
      if (auto last = RunOutcomesTemporary(folders_.databases, outcomes)) also.push_back(*last);
    std::vector<std::string> removals;
    if (side) {
      // Handed over: from here the swap owns them (and a journal may still need them after a failure).
      also.insert(also.end(), side->files.begin(), side->files.end());
      side->files.clear();
      removals = side->removals;
    }
    if (Status st = pair->SwapIn(folders_.databases, mine.RealName, std::move(also), removals)) return st;
  } else if (Status st = WriteDataBases(folders_.databases, load->rows)) {
    return st;
  } else if (!code.empty()) {
    WriteRunOutcomes(folders_.databases, outcomes);
  }
  TDatabaseEntry fresh = row;
  KeepWindowFields(mine, fresh);
  mine = std::move(fresh);
  return std::nullopt;
}

DatabaseOutcome IndexingRun::ProcessRow(std::vector<TDatabaseEntry>& rows, size_t index,
                                        const IndexRunOptions& options, const IndexRunHooks& hooks,
                                        bool& stopped, std::vector<Error>& registry_errors) {
  DatabaseOutcome outcome;
  outcome.row = index;
  current_row_ = index;
  row_start_ = std::chrono::steady_clock::now();
  const TDatabaseEntry copy = rows[index];
  current_title_ = copy.NameDatabase;
  const std::vector<std::string> include = SplitFolders(copy.Include);
  if (!CheckRow(copy, include, outcome)) {
    if (!outcome.type_status.empty()) SetStatus(rows[index], outcome.type_status, shown_);
    RecordNextRunOnly(rows, index, outcome.type_status, registry_errors);
    return outcome;
  }

  // One run at a time per database: a run that finds another one (this process or another) writing
  // this database leaves it to that run and says so.
  auto slot = DatabaseLock::TryAcquire(folders_.databases, copy.RealName);
  if (!slot) {
    outcome.error = slot.error();
    return outcome;
  }
  if (slot->busy()) {
    outcome.in_use = true;
    outcome.type_status = status_code::kWorking;
    SetStatus(rows[index], outcome.type_status, shown_);
    return outcome;
  }
  // What a killed earlier run of this database left is nobody's now; the tidy-up that every lock
  // makes passes over a database being indexed, this one included.
  RemoveDeadTemporariesOf(folders_.databases, copy.RealName);

  const DatabaseSwitches switches = ReadOptionsFile(folders_.databases).Get(copy.RealName);
  IndexFileWriter writer;
  writer.KeepItemStamps(switches.hashes);  // the hash pass takes inode and time from the walk
  int64_t items = 0;
  if (Status status = WritePair(copy, include, hooks, writer, outcome, items, stopped)) {
    // The old pair and its counts stay: a failed write never costs the catalogue anything.
    writer.Discard();
    outcome.error = status;
    RecordNextRunOnly(rows, index, {}, registry_errors);
    return outcome;
  }
  // A stopped walk keeps the previous index whole; only a database that had none keeps the part
  // that was written, so that what was found is not thrown away.
  struct stat st;
  const bool had_index = ::stat(ItemFilePath(folders_.databases, copy.RealName).c_str(), &st) == 0 &&
                         ::stat(FolderFilePath(folders_.databases, copy.RealName).c_str(), &st) == 0;
  if (stopped && had_index) {
    writer.Discard();
    outcome.type_status = status_code::kStopped;
    SetStatus(rows[index], outcome.type_status, shown_);
    outcome.items = ParseInt64(rows[index].TotalItems, 0);
    RecordNextRunOnly(rows, index, outcome.type_status, registry_errors);
    return outcome;
  }
  // The side files of the new pair, read from its finished temporaries. A Stop during them keeps the
  // complete walk and what they could carry over; the run ends there like any stopped run.
  SidePassesResult side =
      RunSidePasses(SidePasses(), folders_.databases, copy.RealName, switches, writer.item_temporary(),
                    writer.folder_temporary(), hooks.pump, hooks.stop_requested, &writer.item_stamps());
  outcome.side_errors = side.errors;
  if (side.stopped) stopped = true;
  outcome.items = items;
  outcome.type_status = stopped             ? status_code::kStopped
                        : options.scheduled ? status_code::kScheduledCompleted
                                            : status_code::kCompleted;
  RecordWalk(rows, index, writer, side, outcome);
  for (TemporaryFile& t : side.files) DiscardTemporary(t);  // a swap that never took them
  return outcome;
}

bool IndexingRun::CheckRow(const TDatabaseEntry& row, const std::vector<std::string>& include,
                           DatabaseOutcome& outcome) {
  // The registry file can be edited by hand or come from an archive: a RealName must stay a plain
  // file name inside the databases folder.
  const bool plain_name = !row.RealName.empty() && row.RealName.find(kPathDelim) == std::string::npos &&
                          row.RealName != "." && row.RealName != "..";
  auto disks = inventory_.Disks();  // read afresh for every database: disks come and go
  if (!disks) {
    outcome.error = disks.error();
    return false;
  }
  switch (CheckFolders(include, row.ID, *disks, folders_.databases, plain_name ? row.RealName : "")) {
    case Check::kDifferentDisk:
      outcome.type_status = status_code::kDifferentDisk;
      return false;
    case Check::kPathNotFound:
      outcome.type_status = status_code::kPathNotFound;
      return false;
    case Check::kOk:
      break;
  }
  if (!plain_name) {
    outcome.error =
        Error{"the RealName '" + row.RealName + "' of '" + row.NameDatabase + "' cannot name index files"};
    return false;
  }
  return true;
}

void IndexingRun::RecordNextRunOnly(std::vector<TDatabaseEntry>& rows, size_t index, std::string_view code,
                                    std::vector<Error>& registry_errors) {
  MoveNextRun(rows[index]);
  bool deleted = false;
  if (Status st = Record(rows, index, false, nullptr, code, deleted)) registry_errors.push_back(*st);
}

Status IndexingRun::WritePair(const TDatabaseEntry& row, const std::vector<std::string>& include,
                              const IndexRunHooks& hooks, IndexFileWriter& writer, DatabaseOutcome& outcome,
                              int64_t& items, bool& stopped) {
  std::vector<std::string> excluded;
  for (auto& f : SplitFolders(row.Exclude))
    if (!f.empty()) excluded.push_back(std::move(f));
  if (Status st = writer.Open(ItemFilePath(folders_.databases, row.RealName),
                              FolderFilePath(folders_.databases, row.RealName)))
    return st;
  current_index_name_ = row.RealName;
  IndexMachine machine(writer, excluded, hooks.pump, hooks.stop_requested);
  machine_ = &machine;
  for (const std::string& folder : include) machine.IndexIncludedFolder(folder);
  machine_ = nullptr;
  current_index_name_.clear();
  items = machine.items();
  stopped = machine.stopped();
  outcome.unlistable = machine.unlistable_count();
  outcome.unlistable_folders = machine.unlistable_folders();
  Status finished = writer.Finish();
  // A walk that ran out of descriptors lacks whole subtrees: the old pair stays, as after a failed write.
  if (!finished && machine.error()) return machine.error();
  return finished;
}

void IndexingRun::RecordWalk(std::vector<TDatabaseEntry>& rows, size_t index, IndexFileWriter& writer,
                             SidePassesResult& side, DatabaseOutcome& outcome) {
  TDatabaseEntry& row = rows[index];
  MoveNextRun(row);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - row_start_);
  outcome.milliseconds = static_cast<int32_t>(std::min<int64_t>(ms.count(), INT32_MAX));
  const int64_t end = NowUnixSeconds();
  const int64_t size = writer.item_bytes() + writer.folder_bytes();
  TDatabaseEntry result = row;
  result.TimeIndex = FormatDuration(outcome.milliseconds);
  result.TotalItems = std::to_string(outcome.items);
  result.Items = shown_.Count(outcome.items);
  result.LastUpdate = std::to_string(end);
  result.LastUpdateText = shown_.Moment(end);
  SetStatus(result, outcome.type_status, shown_);
  result.SizeDatabase = std::to_string(size);
  result.DatabaseSize = shown_.Size(size);
  const TDatabaseEntry before = row;
  row = result;
  bool deleted = false;
  Status recorded = Record(rows, index, true, &writer, outcome.type_status, deleted, &side);
  if (recorded || deleted) {
    // The new pair is dropped: the row goes back to what it was, with its next run moved on.
    writer.Discard();
    row = before;
    MoveNextRun(row);
    outcome.type_status.clear();
    if (recorded)
      outcome.error = recorded;
    else
      outcome.deleted = true;
  }
}

}  // namespace quelstor
