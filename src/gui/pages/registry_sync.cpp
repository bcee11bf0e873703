#include "pages/registry_sync.h"

#include <sys/stat.h>

#include <map>

#include "core/catalogue_lock.h"
#include "core/registry.h"
#include "kit/qt_text.h"
#include "main_window.h"
#include "pages/index_db_model.h"
#include "pages/search_db_model.h"

namespace quelstor::gui {

RegistrySync::RegistrySync(TQELMain& window) : QObject(&window), window_(window) {
  setObjectName("RegistrySync");
  watcher_.addPath(Q(window_.Folders().databases));
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { RefreshIfChanged(); });
}

std::string RegistrySync::Path() const {
  return window_.Folders().databases + std::string(kRegistryFileName);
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

void RegistrySync::Show(std::vector<TDatabaseEntry> disk, bool keep_search_checks) {
  const bool running = window_.Run().indexing;
  std::vector<TDatabaseEntry> rows = MergeWindowRows(window_.IndexDb()->Rows(), disk);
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
  window_.IndexDb()->SetRows(std::move(rows));
  std::vector<TSearchDatabaseRow> search = BuildSearchRows(window_.IndexDb()->Rows());
  if (keep_search_checks) {
    std::map<std::string, const TSearchDatabaseRow*> had;
    for (const auto& r : window_.SearchDb()->Rows()) had.emplace(r.RealName, &r);
    for (auto& r : search) {
      auto it = had.find(r.RealName);
      if (it == had.end()) continue;
      r.Checked = it->second->Checked;
      r.Status = it->second->Status;
      r.TypeStatus = it->second->TypeStatus;
    }
  }
  window_.SearchDb()->SetRows(std::move(search));
  base_ = window_.IndexDb()->Rows();
  seen_ = Current();
  // A folder that did not exist when the watcher started (a first start) is watched once it does.
  if (watcher_.directories().isEmpty()) watcher_.addPath(Q(window_.Folders().databases));
}

std::vector<std::string> RegistrySync::Load() {
  struct stat st;
  if (::stat(window_.Folders().databases.c_str(), &st) == 0) {
    auto tidy = RegistryLock::Acquire(window_.Folders().databases);  // nothing is created otherwise
  }
  auto load = ReadDataBases(window_.Folders().databases, window_.Texts(), window_.Format());
  if (!load) return {load.error().message};
  window_.IndexDb()->SetRows({});
  Show(std::move(load->rows), false);
  return std::move(load->warnings);
}

Status RegistrySync::Apply(const RegistryChange& change) {
  auto load = UpdateDataBases(window_.Folders().databases, window_.Texts(), window_.Format(), change);
  if (!load) return load.error();
  Show(std::move(load->rows), false);
  return std::nullopt;
}

Status RegistrySync::Save() {
  const std::vector<TDatabaseEntry> mine = window_.IndexDb()->Rows();
  Status failed = Apply([&](std::vector<TDatabaseEntry>& disk) {
    disk = ApplyWindowChanges(base_, mine, std::move(disk));
    return Status();
  });
  if (failed) window_.SearchDb()->SetRows(BuildSearchRows(mine));
  return failed;
}

bool RegistrySync::RefreshIfChanged() {
  const RunState& run = window_.Run();
  if (run.indexing || run.search || run.index_menu_dialog) return false;
  if (Current() == seen_) return false;
  auto load = ReadDataBases(window_.Folders().databases, window_.Texts(), window_.Format());
  if (!load) return false;
  Show(std::move(load->rows), true);
  return true;
}

}  // namespace quelstor::gui
