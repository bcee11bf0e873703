// The Index Menu page ("IndexTabMain"): the database buttons, the registry grid with its counters,
// and the database tree browser below it (built and laid out, hidden from start-up on). Building it
// and fitting its controls is index_page.cpp; the database dialogs (New, Edit, Import, Export)
// index_page_dialogs.cpp, Delete index_page_delete.cpp, the indexing run index_page_run.cpp and the
// schedule check index_page_schedule.cpp. The browser is its TreeBrowser.
#pragma once

#include <QModelIndex>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/database_options_file.h"
#include "core/registry_update.h"
#include "pages/window_page.h"
#include "search/found_file.h"

class QFrame;
class QMenu;
class QLabel;
class QPushButton;
class QTimer;
class QTreeView;
class QTreeWidget;
class QCheckBox;

namespace quelstor {
class DiskInventory;
class IndexingRun;
struct IndexRunReport;
}  // namespace quelstor

namespace quelstor::gui {

class DatabaseDialogBase;
class DiskPresence;
class SearchDbModel;
class FoundFileModel;
class GridHeader;
class IndexDbModel;
class Lamp;
class TDeleteDBMain;
class TEditDBMain;
class TNewDBMain;
class TreeBrowser;
class WindowDiskInventory;

class IndexPage : public WindowPage {
  Q_OBJECT
 public:
  // `lamp` is the status bar's ProgressBarIndex; the timers are the window's TimerIndex and
  // TimerScheduled.
  IndexPage(PageHost& host, Lamp* lamp, QTimer& timer_index, QTimer& timer_scheduled);
  ~IndexPage() override;

  IndexDbModel* IndexDb() const { return index_db_; }
  FoundFileModel* TreeFiles() const { return tree_files_; }
  TreeBrowser& Browser() const { return *browser_; }

  // The window owns one disk inventory (the system's; a test may put a fake one behind it) and one
  // indexing run.
  void AttachDatabaseDialogs(TNewDBMain* new_db, TEditDBMain* edit_db);
  const DiskInventory& Inventory();
  void SetDiskInventory(std::unique_ptr<DiskInventory> inventory);
  // RealName of the database whose index files are being written, empty otherwise.
  const std::string& CurrentIndexName();

  // The registry must not change under a run or a search: an action that would change it calls this
  // first, and when it answers true the matching Stop notice has been shown instead.
  bool RefuseWhileBusy();
  // Runs one of the Index menu's modal dialogs (`show` execs it and takes its outcome) with the
  // schedule held off, so no scheduled run starts while the registry may be changing.
  void RunIndexMenuDialog(const std::function<void()>& show);

  // Creates the Delete Database and Delete Files dialogs, hidden, as children of the window (they
  // follow the New and Edit dialogs in the order the forms are created). Safe to call twice.
  void CreateDeleteDialogs();
  // The Delete Database dialog, created on first use when CreateDeleteDialogs was not called.
  TDeleteDBMain& DeleteDialog();

  // One schedule check at `now` (wall-clock Unix seconds), TimerScheduled's work. Does nothing while
  // a search, an indexing run or an Index-menu dialog is under way. The check is made on
  // Databases.ini as it is on disk, limited to the databases of the grid, and claims the due ones
  // there (see ClaimDueDatabases), so that `qel scheduled` from cron or a second window never takes
  // the same database at the same moment. Each grid row takes SheduledRun and every stored field from
  // the file (its check mark and status stay); then, when one is due, the scheduled-run flag is
  // raised and the Index button clicked.
  void CheckSchedules(int64_t now);

  // The Delete button: refused with the Stop Index or Stop Search notice while a run or a search is
  // under way; nothing without a selected row. Otherwise the dialog names the database in focus and
  // the schedule is held while it is open. Its Ok removes the database from Databases.ini as it is on
  // disk, with its index files, under the registry lock; the grid loses the row and is renumbered,
  // the database browser is emptied, and with the last database the search and results grids are
  // emptied too. Files that could not be removed, or a registry that could not be changed, are told
  // afterwards.
  void BitBtnDeleteDBClick();
  // Import and Export: refused with the Stop notice of a running indexing run or search; otherwise
  // the dialog opens while the schedule waits. Every import reloads the grids from the registry
  // file; an export opens with a fresh copy of the registry rows and writes no registry.
  void BitBtnImportDBClick();
  void BitBtnExportDBClick();
  void BitBtnNewDBClick();
  void BitBtnEditDBClick();
  void BitBtnIndexDBClick();
  void VSTIndexDBHeaderClick(int column, Qt::MouseButton button);
  void VSTIndexDBNodeClick(const QModelIndex& index);
  void TimerIndexTimer();
  void TimerScheduledTimer();
  void CheckBoxTreeViewChange();
  void PanelDBTreeClick();
  void TreeViewDBSelectionChanged();
  void VSTreeViewHeaderClick(int column, Qt::MouseButton button);

  // Which disks are connected, followed on the mount table (DiskPresence, index_page_disks.cpp); the
  // registry grid greys the rows of absent disks, and so does `search_db` once shown here.
  DiskPresence& Presence() const { return *presence_; }
  void ShowPresenceIn(SearchDbModel* search_db);
  // Files were moved or trashed from the results of the databases titled `titles`: their rows say
  // they are older than their disks until their next index (kept beside the registry).
  void MarkChangedOnDisk(const std::vector<std::string>& titles);
  // Index when connected: the databases whose disk has just come and whose index is older than their
  // age are indexed one at a time, each alone, as soon as the window is at rest (no run, search or
  // Index-menu dialog); a disk that leaves during its run stops it (the old index stays).
  void QueueOnConnect(const std::vector<std::string>& real_names);
  void StartOnConnectRun();
  // The registry grid's context menu (Files with no copy…); the caller owns it.
  QMenu* MakeIndexMenu(QWidget* parent);
  // Files with no copy: asks for the databases to check and those where copies may be, then lists
  // the files of the first with no copy in the second in the results list.
  void NoCopyClick();
  // Show copies of the files selected in the database tree.
  void ShowCopiesOfTreeFiles();
  // Where the Index Menu page's findings go: the Search page's results list (the window sets it).
  using ResultsShower = std::function<void(std::vector<TFoundFile> rows, const QString& hint)>;
  void SetResultsShower(ResultsShower show) { show_results_ = std::move(show); }

  // The tree browser's box says "On" or "Off" in the current language; the tree's title starts
  // after the box.
  void ShowTreeCaption();

  // The controls that follow the size of their panel: the four indexing counters share their bar;
  // the folder tree takes half the browser's width.
  void PanelStatusIndexResize();
  void PanelTreeViewResize();
  // Half the height of the page's lower part: the registry grid takes it while the tree browser is
  // shown; while the grid fills the page the height is only kept.
  void SetListHalfHeight(int height);

  // Hidden regions, the registry grid filling the page, the tree browser's "On" box cleared.
  void SetFirstViewState();

  // The controls, named as their objectName.
  QPushButton* BitBtnNewDB = nullptr;
  QPushButton* BitBtnEditDB = nullptr;
  QPushButton* BitBtnDeleteDB = nullptr;
  QPushButton* BitBtnImportDB = nullptr;
  QPushButton* BitBtnExportDB = nullptr;
  QPushButton* BitBtnIndexDB = nullptr;
  QFrame* PanelDivideIndex = nullptr;
  QFrame* PanelIndexListView = nullptr;
  QTreeView* VSTIndexDB = nullptr;
  QFrame* PanelStatusIndex = nullptr;
  QLabel* PanelIndexedDB = nullptr;
  QLabel* PanelFileDB = nullptr;
  QLabel* PanelTimeDB = nullptr;
  QLabel* PanelDatabaseDB = nullptr;
  QWidget* SplitterIndexHor = nullptr;
  QFrame* PanelTreeView = nullptr;
  QFrame* PanelFolderTreeView = nullptr;
  QLabel* PanelDBTree = nullptr;
  QCheckBox* CheckBoxTreeView = nullptr;
  Lamp* ProgressBarTreeView = nullptr;
  QTreeWidget* TreeViewDB = nullptr;
  QTreeView* VSTreeView = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  QWidget* BuildTreeBrowser();
  void Connect();

  IndexingRun& IndexRunner();
  void ExecIndexMenuDialog(DatabaseDialogBase* dialog, const std::function<RegistryOptionsChange()>& change);
  void DatabaseStarted(size_t row);
  void IndexDatabaseDone(size_t row);
  void ShowProgress();
  void EndIndexRun();
  void ReportIndexErrors(const IndexRunReport& report);
  struct DeleteReport;
  bool DeleteRow(int row, DeleteReport& report);

  void SetUpPresence();
  void ConnectCopies();
  void PresenceChanged();

  IndexDbModel* index_db_ = nullptr;
  DiskPresence* presence_ = nullptr;
  SearchDbModel* presence_search_db_ = nullptr;
  std::vector<std::string> on_connect_queue_;  // RealNames waiting for their run
  std::string on_connect_name_;                // the database of the on-connect run under way
  bool on_connect_disk_left_ = false;          // its disk left during the run: the run stops
  ResultsShower show_results_;
  FoundFileModel* tree_files_ = nullptr;
  GridHeader* index_db_header_ = nullptr;
  GridHeader* tree_view_header_ = nullptr;
  Lamp* lamp_index_ = nullptr;
  QTimer& timer_index_;
  QTimer& timer_scheduled_;

  TNewDBMain* new_db_ = nullptr;
  TEditDBMain* edit_db_ = nullptr;
  std::unique_ptr<WindowDiskInventory> inventory_;
  std::unique_ptr<IndexingRun> indexing_run_;
  TreeBrowser* browser_ = nullptr;

  // The list's half height (SetListHalfHeight); it takes effect only while the tree browser is shown.
  int index_list_height_ = 212;
  bool list_fills_page_ = false;
};

}  // namespace quelstor::gui
