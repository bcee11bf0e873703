#include "pages/registry_sync.h"

#include <sys/stat.h>

#include "core/catalogue_lock.h"
#include "core/database_options_file.h"
#include "core/registry.h"
#include "core/run_outcomes.h"
#include "kit/qt_text.h"
#include "pages/index_db_model.h"
#include "pages/search_db_model.h"

namespace quelstor::gui {

RegistrySync::RegistrySync(PageHost& host, IndexDbModel& index_db, SearchDbModel& search_db, QObject* parent)
    : QObject(parent), host_(host), index_db_(index_db), search_db_(search_db) {
  setObjectName("RegistrySync");
  watcher_.addPath(Q(host_.Folders().databases));
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { RefreshIfChanged(); });
}

std::string RegistrySync::Path() const {
  return host_.Folders().databases + std::string(kRegistryFileName);
}

RegistrySync::Stamp RegistrySync::Current() const {
  Stamp s;
  struct stat st;
  if (::stat(Path().c_str(), &st) != 0) return s;
  s.exists = true;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  return s;
}

void RegistrySync::Show(std::vector<TDatabaseEntry> disk) {
  const bool running = host_.Run().indexing;
  std::vector<TDatabaseEntry> rows = MergeWindowRows(index_db_.Rows(), disk);
  // A row the window showed as being worked on, while it runs nothing itself, was skipped because
  // another run had it: that run is over or will say so, so the row shows what the file says.
  if (!running) {
    for (auto& r : rows) {
      if (r.TypeStatus != status_code::kWorking && r.TypeStatus != status_code::kScheduledWorking) continue;
      const long at = FindByRealName(disk, r.RealName);
      r.Status = at >= 0 ? disk[static_cast<size_t>(at)].Status : std::string();
      r.TypeStatus = at >= 0 ? disk[static_cast<size_t>(at)].TypeStatus : std::string();
    }
  }
  // How the last run of each database ended, whoever ran it. A row takes an outcome that is new since
  // the window last looked (another process's run) or that it has not shown yet (a row new to the
  // window, the first load); where the outcome did not change, the row keeps what the window shows
  // (the user's ticks and unticks). The row the window's own run is working on stays the run's.
  RunOutcomes outcomes = ReadRunOutcomes(host_.Folders().databases);
  for (auto& r : rows) {
    auto it = outcomes.find(r.RealName);
    if (it == outcomes.end()) continue;
    if (running && (r.TypeStatus == status_code::kWorking || r.TypeStatus == status_code::kScheduledWorking))
      continue;
    auto was = outcomes_seen_.find(r.RealName);
    const bool known = FindByRealName(index_db_.Rows(), r.RealName) >= 0;
    if (!known || was == outcomes_seen_.end() || !(was->second == it->second))
      SetStatus(r, it->second.code, host_.Words());
  }
  outcomes_seen_ = std::move(outcomes);
  index_db_.SetRows(std::move(rows));
  search_db_.SetRows(BuildSearchRows(index_db_.Rows()));  // the ticks stay by RealName
  base_ = index_db_.Rows();
  seen_ = Current();
  // A folder that did not exist when the watcher started (a first start) is watched once it does.
  if (watcher_.directories().isEmpty()) watcher_.addPath(Q(host_.Folders().databases));
}

std::vector<std::string> RegistrySync::Load() {
  struct stat st;
  if (::stat(host_.Folders().databases.c_str(), &st) == 0) {
    auto tidy = RegistryLock::Acquire(host_.Folders().databases);  // nothing is created otherwise
  }
  auto load = ReadDataBases(host_.Folders().databases, host_.Words());
  if (!load) return {load.error().message};
  index_db_.SetRows({});
  Show(std::move(load->rows));
  return std::move(load->warnings);
}

Status RegistrySync::Apply(const RegistryChange& change) {
  auto load = UpdateDataBases(host_.Folders().databases, host_.Words(), change);
  if (!load) return load.error();
  Show(std::move(load->rows));
  return std::nullopt;
}

Status RegistrySync::Apply(const RegistryOptionsChange& change) {
  auto load = UpdateRegistryAndOptions(host_.Folders().databases, host_.Words(), change);
  if (!load) return load.error();
  Show(std::move(load->rows));
  return std::nullopt;
}

Status RegistrySync::Save() {
  const std::vector<TDatabaseEntry> mine = index_db_.Rows();
  Status failed = Apply([&](std::vector<TDatabaseEntry>& disk) {
    disk = ApplyWindowChanges(base_, mine, std::move(disk));
    return Status();
  });
  if (failed) search_db_.SetRows(BuildSearchRows(mine));
  return failed;
}

bool RegistrySync::RefreshIfChanged() {
  const RunState& run = host_.Run();
  if (run.indexing || run.search || run.index_menu_dialog) return false;
  if (Current() == seen_) return false;
  auto load = ReadDataBases(host_.Folders().databases, host_.Words());
  if (!load) return false;
  Show(std::move(load->rows));
  return true;
}

}  // namespace quelstor::gui
