// The window's side of sharing Databases.ini with other processes (qel, a second window, cron). The
// grid of registered databases is the window's view of the file, not its master copy: every change
// the window makes is applied to the file as it is on disk, under the registry lock
// (UpdateDataBases), and the grids then take the file's rows, keeping the check marks, statuses and
// order of the rows they already had (MergeWindowRows); the databases ticked for searching stay ticked
// (SearchDbModel::SetRows).
//
// The window sees changes made by others in two ways: a QFileSystemWatcher on the databases folder
// refreshes the grids at rest, and every action that depends on the registry (New, Edit, Index)
// checks the file's identity (inode, size, modification time) first. No refresh happens during an
// indexing run, a search or an open dialog: the grids' rows must stay put then.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <ctime>
#include <string>
#include <vector>

#include "core/registry_update.h"
#include "core/run_outcomes.h"
#include "pages/window_page.h"

namespace quelstor::gui {

class IndexDbModel;
class SearchDbModel;

class RegistrySync : public QObject {
  Q_OBJECT
 public:
  // Keeps `index_db` (VSTIndexDB) and `search_db` (VSTSearchDB) in step with the file of the host's
  // databases folder.
  RegistrySync(PageHost& host, IndexDbModel& index_db, SearchDbModel& search_db, QObject* parent);

  // Start-up: the registry into both grids (the lock is taken so that what an interrupted writer
  // left is tidied first). Returns what was wrong with a damaged or unreadable file.
  std::vector<std::string> Load();
  // The window's own save of its grid onto the file as it is now (ApplyWindowChanges: what the window
  // changed since it last read or wrote the file, nothing else). Rebuilds the grid of databases to
  // search, also when the write fails; its ticks stay on the databases that are still there.
  Status Save();
  // A change of the window's (New, Edit, Delete, Import) applied to the file as it is now.
  Status Apply(const RegistryChange& change);
  // The same for New and Edit, whose per-database options land with the row in one journal swap.
  Status Apply(const RegistryOptionsChange& change);
  // Takes the file's rows into the grids when someone else changed it since the window last read or
  // wrote it. Returns whether it did. Does nothing while the window is busy.
  bool RefreshIfChanged();

 private:
  struct Stamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const Stamp& o) const {
      return exists == o.exists && inode == o.inode && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
             mtime.tv_nsec == o.mtime.tv_nsec;
    }
  };
  Stamp Current() const;
  std::string Path() const;
  // Puts the file's rows (as written or read) into the grids.
  void Show(std::vector<TDatabaseEntry> disk);

  PageHost& host_;
  IndexDbModel& index_db_;
  SearchDbModel& search_db_;
  Stamp seen_;
  std::vector<TDatabaseEntry> base_;  // the rows as the window last read or wrote them
  RunOutcomes outcomes_seen_;         // the last runs' outcomes as the window last read them
  QFileSystemWatcher watcher_;
};

}  // namespace quelstor::gui
