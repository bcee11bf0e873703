// The Index Menu page and the disks that come and go: which are connected now (DiskPresence, shown
// greyed in both grids of databases), the databases marked as older than their disks, and the runs
// of "index when connected".
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

#include "core/registry_update.h"
#include "kit/qt_text.h"
#include "pages/disk_presence.h"
#include "pages/index_db_model.h"
#include "pages/index_inventory.h"
#include "pages/index_page.h"
#include "pages/search_db_model.h"

namespace quelstor::gui {

void IndexPage::SetUpPresence() {
  presence_ = new DiskPresence(Inventory(), words_, this);
  presence_->Follow();
  index_db_->SetPresence(presence_);
  const auto rows_changed = [this] { presence_->SetRows(index_db_->Rows(), folders_.databases); };
  // The rows' set or their disks changed (a load, New, Edit, Delete, an import, the end of a run);
  // a row's repaint during a run does not count.
  connect(index_db_, &QAbstractItemModel::modelReset, presence_, rows_changed);
  connect(index_db_, &QAbstractItemModel::rowsInserted, presence_, rows_changed);
  connect(index_db_, &QAbstractItemModel::rowsRemoved, presence_, rows_changed);
  connect(presence_, &DiskPresence::Changed, this, &IndexPage::PresenceChanged);
  presence_->index_due = [this](const std::vector<std::string>& real_names) { QueueOnConnect(real_names); };
}

void IndexPage::ShowPresenceIn(SearchDbModel* search_db) {
  presence_search_db_ = search_db;
  if (search_db) search_db->SetPresence(presence_);
}

void IndexPage::PresenceChanged() {
  index_db_->RowsChanged();
  if (presence_search_db_) presence_search_db_->RowsChanged();
  if (!on_connect_name_.empty() && presence_->Absent(on_connect_name_)) on_connect_disk_left_ = true;
}

void IndexPage::MarkChangedOnDisk(const std::vector<std::string>& titles) {
  // The results name a database by its title; every database of that title is marked (two databases
  // seldom share one, and a mark too many only asks for an index).
  std::vector<std::string> real_names;
  for (const TDatabaseEntry& row : index_db_->Rows())
    if (std::find(titles.begin(), titles.end(), row.NameDatabase) != titles.end())
      real_names.push_back(row.RealName);
  presence_->MarkChanged(real_names);
}

void IndexPage::QueueOnConnect(const std::vector<std::string>& real_names) {
  for (const std::string& name : real_names)
    if (name != on_connect_name_ &&
        std::find(on_connect_queue_.begin(), on_connect_queue_.end(), name) == on_connect_queue_.end())
      on_connect_queue_.push_back(name);
  // Not from inside the look: the run lets the event loop turn, and the look may be inside a pump.
  if (!on_connect_queue_.empty()) QTimer::singleShot(0, this, &IndexPage::StartOnConnectRun);
}

// One database a time; the schedule's timer tries again while the window is busy.
void IndexPage::StartOnConnectRun() {
  if (on_connect_queue_.empty() || !on_connect_name_.empty()) return;
  if (run_.indexing || run_.search || run_.index_menu_dialog) return;
  host_.RefreshRegistry();
  const std::string name = on_connect_queue_.front();
  on_connect_queue_.erase(on_connect_queue_.begin());
  const long row = FindByRealName(index_db_->Rows(), name);
  if (row >= 0) {
    on_connect_name_ = name;
    on_connect_disk_left_ = false;
    host_.SetHint(
        Q(texts_.Text("vCap6145")).arg(Q(index_db_->Rows()[static_cast<size_t>(row)].NameDatabase)));
    BitBtnIndexDBClick();
    on_connect_name_.clear();
    if (on_connect_disk_left_) presence_->ForgetConnection(name);  // its return is a new connection
    on_connect_disk_left_ = false;
  }
  if (!on_connect_queue_.empty()) QTimer::singleShot(0, this, &IndexPage::StartOnConnectRun);
}

}  // namespace quelstor::gui
