#include "indexing/indexing_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/registry.h"
#include "core/unix_time.h"
#include "indexing/folder_scanner.h"
#include "indexing/index_format.h"
#include "indexing/index_writer.h"
#include "indexing/next_run.h"

namespace quelstor {

namespace {

// The folders of an Include or Exclude value, each followed by the field separator.
std::vector<std::string> SplitFolders(std::string_view list) {
  std::vector<std::string> folders;
  while (!list.empty()) {
    size_t sep = list.find(kFieldSep);
    folders.emplace_back(list.substr(0, sep));
    list = sep == std::string_view::npos ? std::string_view() : list.substr(sep + kFieldSep.size());
  }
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

// The disks and the existence of the included folders against the identity stored in ID. A folder on
// no listed disk is only checked for existence. An empty folder entry is a missing path; "/" itself is
// the root folder here, not an empty entry.
Check CheckFolders(const std::vector<std::string>& include, std::string_view id,
                   const std::vector<LogicalDisk>& disks) {
  for (const std::string& folder : include) {
    std::string drive = DrivePartOf(folder, disks);
    std::string group = TakeIdGroup(id);
    for (const LogicalDisk& d : disks) {
      if (drive.empty() || d.name != drive) continue;
      std::string token = d.serial == kNullSerial ? std::string(kNullSerial) : "<" + d.serial + ">";
      if (token != group) return Check::kDifferentDisk;
      break;
    }
    if (folder.empty() || !IsFolder(WithTrailingDelim(folder))) return Check::kPathNotFound;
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

}  // namespace

bool HasDueRows(const std::vector<TDatabaseEntry>& rows, bool scheduled) {
  return scheduled || std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.Checked; });
}

IndexPanelCaptions PanelCaptionsOf(const IndexProgress& p, const UiText& texts, const DisplayFormat& fmt) {
  IndexPanelCaptions c;
  c.indexed = texts.Text("vCap1200") + FormatCount(p.items, fmt);
  c.item = texts.Text("vCap1210") + p.current_item;
  c.time = texts.Text("vCap1220") +
           FormatDuration(static_cast<int32_t>(std::min<int64_t>(p.elapsed_ms, INT32_MAX)));
  c.database = texts.Text("vCap1230") + p.database_title;
  return c;
}

IndexingRun::IndexingRun(AppFolders folders, const DiskInventory& inventory, const UiText& texts,
                         const DisplayFormat& fmt)
    : folders_(std::move(folders)), inventory_(inventory), texts_(texts), fmt_(fmt) {}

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
    report.databases.push_back(ProcessRow(rows, i, options, hooks, report.stopped));
    if (auto err = WriteDataBases(folders_.databases, rows)) report.registry_errors.push_back(*err);
    if (hooks.database_done) hooks.database_done(i);
  }
  current_index_name_.clear();
  current_title_.clear();
  running_ = false;
  return report;
}

DatabaseOutcome IndexingRun::ProcessRow(std::vector<TDatabaseEntry>& rows, size_t index,
                                        const IndexRunOptions& options, const IndexRunHooks& hooks,
                                        bool& stopped) {
  DatabaseOutcome outcome;
  outcome.row = index;
  current_row_ = index;
  row_start_ = std::chrono::steady_clock::now();
  const TDatabaseEntry copy = rows[index];
  current_title_ = copy.NameDatabase;
  const std::vector<std::string> include = SplitFolders(copy.Include);

  auto disks = inventory_.Disks();
  if (!disks) {
    outcome.error = disks.error();
    MoveNextRun(rows[index]);
    return outcome;
  }
  switch (CheckFolders(include, copy.ID, *disks)) {
    case Check::kDifferentDisk:
      outcome.type_status = status_code::kDifferentDisk;
      break;
    case Check::kPathNotFound:
      outcome.type_status = status_code::kPathNotFound;
      break;
    case Check::kOk:
      break;
  }
  if (!outcome.type_status.empty()) {
    SetStatus(rows[index], outcome.type_status, texts_);
    MoveNextRun(rows[index]);
    return outcome;
  }

  // The registry file can be edited by hand or come from an archive: a RealName must stay a plain
  // file name inside the databases folder.
  if (copy.RealName.empty() || copy.RealName.find(kPathDelim) != std::string::npos) {
    outcome.error =
        Error{"the RealName '" + copy.RealName + "' of '" + copy.NameDatabase + "' cannot name index files"};
    MoveNextRun(rows[index]);
    return outcome;
  }
  std::vector<std::string> excluded;
  for (auto& f : SplitFolders(copy.Exclude))
    if (!f.empty()) excluded.push_back(std::move(f));

  const std::string item_path = ItemFilePath(folders_.databases, copy.RealName);
  const std::string folder_path = FolderFilePath(folders_.databases, copy.RealName);
  ::mkdir(folders_.databases.c_str(), 0755);  // one level, as the registry does; an error shows at open
  IndexFileWriter writer;
  Status status = writer.Open(item_path, folder_path);
  const bool replaced = !status;  // both files were emptied: the old index is gone
  int64_t items = 0;
  if (replaced) {
    current_index_name_ = copy.RealName;
    IndexMachine machine(writer, excluded, hooks.pump, hooks.stop_requested);
    machine_ = &machine;
    for (const std::string& folder : include) machine.IndexIncludedFolder(folder);
    machine_ = nullptr;
    current_index_name_.clear();
    status = writer.Close();
    items = machine.items();
    stopped = machine.stopped();
  }
  TDatabaseEntry& row = rows[index];
  MoveNextRun(row);
  if (status) {
    // A torn index is worse than none: readers would meet a cut record. The row then says so too.
    if (replaced) {
      ::unlink(item_path.c_str());
      ::unlink(folder_path.c_str());
      row.TotalItems = row.SizeDatabase = "0";
      row.Items = ItemsText(row.TotalItems, fmt_);
      row.DatabaseSize = DatabaseSizeText(row.SizeDatabase, fmt_);
    }
    outcome.error = status;
    return outcome;
  }
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - row_start_);
  outcome.milliseconds = static_cast<int32_t>(std::min<int64_t>(ms.count(), INT32_MAX));
  outcome.items = items;
  const int64_t end = NowUnixSeconds();
  const int64_t size = writer.item_bytes() + writer.folder_bytes();
  row.TimeIndex = FormatDuration(outcome.milliseconds);
  row.TotalItems = std::to_string(items);
  row.Items = FormatCount(items, fmt_);
  row.LastUpdate = std::to_string(end);
  row.LastUpdateText = FormatDateTime(end, fmt_);
  outcome.type_status =
      options.scheduled && !stopped ? status_code::kScheduledCompleted : status_code::kCompleted;
  SetStatus(row, outcome.type_status, texts_);
  row.SizeDatabase = std::to_string(size);
  row.DatabaseSize = FormatSize(size, fmt_);
  return outcome;
}

}  // namespace quelstor
