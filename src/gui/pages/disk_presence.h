// Which databases' disks are connected now, followed live, and which databases are older than their
// disks; both grids of databases (the Index Menu's and "Select Database to Search") grey a row whose
// disk is not connected and say in its tooltip what is known, without a column of their own.
//
// The mount table is followed through its descriptor (indexing/mount_monitor.h) on the event loop: a
// change is looked at once the table has been quiet for a moment (kSettleMs), so a disk being mounted
// with its partitions gives one look, and one that comes and goes within that moment gives none. No
// timer scans anything. Each look reads the disks once; the rows are compared with that list again
// whenever the grid's rows change, without reading the disks.
//
// A look also feeds the window's "index when connected" (OnConnectTracker, as qel watch): the
// databases whose disk has just come and whose index is older than their age are handed to
// `index_due`.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/changed_since_index.h"
#include "core/database_entry.h"
#include "indexing/connected_state.h"
#include "indexing/disk_inventory.h"
#include "indexing/mount_monitor.h"

class QBrush;
class QSocketNotifier;

namespace quelstor {
class TableWords;
}

namespace quelstor::gui {

// The text colour of a row whose disk is not connected: the palette's disabled text.
QBrush AbsentDiskBrush();

class DiskPresence : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSettleMs = 1000;

  // `inventory` and `words` must outlive the object.
  DiskPresence(const DiskInventory& inventory, const TableWords& words, QObject* parent = nullptr);
  ~DiskPresence() override;

  // Starts following the mount table at `path`; false (and nothing followed) when it cannot be opened.
  bool Follow(const std::string& path = "/proc/self/mountinfo");
  // How long the table must stay quiet before a look (tests shorten it).
  void SetSettleMs(int ms) { settle_.setInterval(ms); }

  // The rows the grids show now (the registry grid's), compared with the disks of the last look; the
  // first call makes the first look. `databases_folder` holds the registry and its marks.
  void SetRows(const std::vector<TDatabaseEntry>& rows, const std::string& databases_folder);
  // Reads the disks now and compares; what a settled change of the mount table does.
  void LookNow();
  // The mount table changed (what its descriptor's notifier calls): a look follows once it has
  // stayed quiet for the settle time; a change within it starts the wait again.
  void MountTableChanged();

  // The databases marked as older than their disk (files moved or trashed from the results).
  void MarkChanged(const std::vector<std::string>& real_names);

  struct State {
    DiskConnection connection = DiskConnection::kUnknown;
    int64_t since = 0;         // when this window saw the disk go or come (wall-clock seconds); 0: not seen
    int64_t last_indexed = 0;  // LastUpdate of the row
    std::optional<int64_t> changed;  // moved or trashed from the results at this moment, since the index
  };
  // The state of a database by RealName; none for a RealName not in the rows.
  const State* Of(const std::string& real_name) const;
  // Whether the row is to be greyed: its disk is known and not connected.
  bool Absent(const std::string& real_name) const;
  // What the row's tooltip adds: the disk's state and the mark, in the current language; empty when
  // nothing is to be said.
  QString Note(const std::string& real_name) const;

  // Called after a look with the databases to index now because their disk has just come.
  std::function<void(const std::vector<std::string>& real_names)> index_due;
  // The disk of `real_name` left during its run: its return is a new connection.
  void ForgetConnection(const std::string& real_name) { tracker_.Forget(real_name); }

 signals:
  // A row's state or note changed: the grids repaint.
  void Changed();

 private:
  void Compare(bool fresh_look);

  const DiskInventory& inventory_;
  const TableWords& words_;
  std::unique_ptr<MountTableWatch> table_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer settle_;
  bool looked_ = false;
  std::vector<LogicalDisk> disks_;
  std::vector<TDatabaseEntry> rows_;
  std::string databases_folder_;
  std::map<std::string, State> states_;
  ChangedMarks marks_;
  OnConnectTracker tracker_;
};

}  // namespace quelstor::gui
