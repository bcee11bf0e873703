// The Index Menu page ("IndexTabMain"): the database buttons, the registry grid with its counters,
// and the database tree browser below it (built and laid out, hidden from start-up on). Building it
// is index_page.cpp; the New and Edit dialogs and the indexing run are main_window_index.cpp.
#pragma once

#include <QModelIndex>
#include <functional>
#include <memory>
#include <string>

#include "core/registry_update.h"
#include "pages/window_page.h"

class QFrame;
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
class FoundFileModel;
class GridHeader;
class IndexDbModel;
class Lamp;
class TEditDBMain;
class TNewDBMain;
class WindowDiskInventory;

class IndexPage : public WindowPage {
  Q_OBJECT
 public:
  // `lamp` is the status bar's ProgressBarIndex; the timers are the window's TimerIndex and
  // TimerScheduled.
  IndexPage(TQELMain& main, Lamp* lamp, QTimer& timer_index, QTimer& timer_scheduled);
  ~IndexPage() override;

  IndexDbModel* IndexDb() const { return index_db_; }
  FoundFileModel* TreeFiles() const { return tree_files_; }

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

  void BitBtnNewDBClick();
  void BitBtnEditDBClick();
  void BitBtnDeleteDBClick();
  void BitBtnImportDBClick();
  void BitBtnExportDBClick();
  void BitBtnIndexDBClick();
  void VSTIndexDBHeaderClick(int column, Qt::MouseButton button);
  void VSTIndexDBNodeClick(const QModelIndex& index);
  void TimerIndexTimer();
  void TimerScheduledTimer();
  void CheckBoxTreeViewChange();
  void PanelDBTreeClick();
  void TreeViewDBSelectionChanged();
  void VSTreeViewHeaderClick(int column, Qt::MouseButton button);

  // Re-fit rule 3 (the indexing counters) and this page's part of rule 2.
  void PanelStatusIndexResize();
  void SetListHalfHeight(int height);
  void PanelTreeViewResize();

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
  void ExecIndexMenuDialog(DatabaseDialogBase* dialog, const std::function<RegistryChange()>& change);
  void DatabaseStarted(size_t row);
  void IndexDatabaseDone(size_t row);
  void ShowProgress();
  void EndIndexRun();
  void ReportIndexErrors(const IndexRunReport& report);

  IndexDbModel* index_db_ = nullptr;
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

  // Rule 2 keeps the list's half height; it takes effect only while the tree browser is shown.
  int index_list_height_ = 212;
  bool list_fills_page_ = false;
};

}  // namespace quelstor::gui
