// TQELMain, the program's main window: three pages (Search, Index Menu, Help), the hint panel with
// the two work lamps, the Setup and About links, the four grids and the two timers. It owns the run
// state every operation shares. Everything runs on the UI thread: long operations stay inside the
// handler that started them and let the event loop run, so any handler may be entered while one of
// them is under way; the run flags are how they see each other.
//
// The window is split by page: main_window.cpp (frame, state, start-up, close, registry),
// search_page.cpp / index_page.cpp / help_page.cpp (building each page), main_window_search.cpp and
// main_window_index.cpp (the handlers of each page).
#pragma once

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_folders.h"
#include "core/display_format.h"
#include "core/registry_update.h"
#include "search/results_list.h"
#include "shell/ui_text.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace quelstor {
class DiskInventory;
class IndexingRun;
struct IndexRunReport;
struct SearchError;
struct SearchOptions;
}  // namespace quelstor

namespace quelstor::gui {

class DatabaseDialogBase;
class FoundFileModel;
class GridHeader;
class IndexDbModel;
class Lamp;
class RegistrySync;
class SearchDbModel;
class TEditDBMain;
class TNewDBMain;
class TStopIndexMain;
class TStopSearchMain;
class WindowDiskInventory;

// The flags and names every long operation and every handler that could clash with one consult.
struct RunState {
  bool indexing = false;           // an indexing run is under way; BitBtnIndexDB is its Stop
  bool search = false;             // a search is under way; BitBtnSearch is its Stop
  bool index_menu_dialog = false;  // New/Edit/Delete/Import/Export is open: the schedule waits
  bool registry_changed = false;   // a database dialog changed rows; the registry must be written
  bool scheduled_run = false;      // the schedule check started the run under way
  std::string current_index_name;  // RealName of the database being indexed; the search skips it
  bool scan_idle = true;           // the folder walk is not inside a folder
  bool timer_phase = false;        // alternates the ticks of TimerIndex (lamp / row status)
};

// Shell settings with their first values, replaced by the settings file when it holds them.
struct ShellSettings {
  std::string CurrentLanguage = "Default";  // no language file applied
  std::string CurrentFontName;              // the window's font at creation
  std::string CurrentFontSize = "11";
};

class TQELMain : public QWidget {
  Q_OBJECT
 public:
  // FormCreate: builds every control, fixes the folders, gives the run state its first values and
  // puts the window into its first view. Nothing is read or written on disk here.
  explicit TQELMain(const AppFolders& folders, QWidget* parent = nullptr);
  ~TQELMain() override;

  const AppFolders& Folders() const { return folders_; }
  UiText& Texts() { return texts_; }
  const DisplayFormat& Format() const { return format_; }
  void SetFormat(DisplayFormat format) { format_ = std::move(format); }
  RunState& Run() { return run_; }
  ShellSettings& Settings() { return settings_; }

  IndexDbModel* IndexDb() const { return index_db_; }
  SearchDbModel* SearchDb() const { return search_db_; }
  FoundFileModel* SelectFiles() const { return select_files_; }
  FoundFileModel* TreeFiles() const { return tree_files_; }

  Lamp* ProgressBarSearch() const { return lamp_search_; }
  Lamp* ProgressBarIndex() const { return lamp_index_; }
  Lamp* ProgressBarTreeView() const { return lamp_tree_; }
  QTimer* TimerIndex() { return &timer_index_; }
  QTimer* TimerScheduled() { return &timer_scheduled_; }

  // The notices shown instead of an operation that would clash with a run.
  void AttachStopNotices(TStopIndexMain* stop_index, TStopSearchMain* stop_search);
  void ShowStopIndex();
  void ShowStopSearch();

  // Indexing and the New/Edit dialogs (main_window_index.cpp). The window owns one disk inventory
  // (the system's; a test may put a fake one behind it) and one indexing run.
  void AttachDatabaseDialogs(TNewDBMain* new_db, TEditDBMain* edit_db);
  const DiskInventory& Inventory();
  void SetDiskInventory(std::unique_ptr<DiskInventory> inventory);
  // RealName of the database whose index files are being written, empty otherwise: a search started
  // during a run skips that database.
  const std::string& CurrentIndexName();

  // Loading sequence, step 1: the built-in English texts into the table (controls keep theirs).
  void ResetLang();
  // Loading sequence, step 2: Databases.ini into VSTIndexDB and VSTSearchDB. Returns what was wrong
  // with a damaged or unreadable file (empty when it loaded cleanly or does not exist).
  std::vector<std::string> ReadDataBases();
  // Writes the registry from the rows of VSTIndexDB and rebuilds VSTSearchDB from them (which
  // clears the selection of databases to search). A failed write is shown to the user; returns
  // whether the file was written.
  bool WriteDataBases();
  // A change of the registry (New, Edit, Delete, Import) applied to Databases.ini as it is on disk,
  // under its lock; the grids then show the file. A failure is shown to the user; returns success.
  bool ApplyRegistryChange(const RegistryChange& change);
  // Takes Databases.ini into the grids when another process changed it (not while busy).
  bool RefreshRegistry();

  void SetHint(const QString& text);

  // Re-fit rules (main_window_refit.cpp): run on the resize of their panels; the search line also
  // on the change to the Search page and after a language is applied.
  void PanelMainSearchResize();
  void PanelDivideResize();
  void PanelStatusIndexResize();
  void PanelListFilesResize();

  // --- Frame ---
  void PageControl1Change();
  void StaticTextSetupClick();
  void StaticTextAboutClick();
  void FormCloseQuery();

  // --- Search page (main_window_search.cpp) ---
  void BitBtnSearchClick();
  // Returns true when the key was taken (Enter).
  bool ComboTypeYourSearchKeyDown(int key);
  void CheckDateChange();
  void CheckSizeChange();
  void CheckTextChange();
  void BitBtnAllDBClick();
  void BitBtnNoneDBClick();
  void BitBtnInverDBClick();
  void VSTSelectFilesINFOHeaderClick(int column, Qt::MouseButton button);
  void VSTSelectFilesINFODblClick(const QModelIndex& index);
  void VSTSelectFilesINFOChange();
  // Returns true when the key was taken (Enter opens the focused row's file).
  bool VSTSelectFilesINFOKeyDown(int key);
  void VSTSelectFilesINFOStructureChange();
  // Opens a document or a folder; QDesktopServices::openUrl unless replaced (tests replace it).
  void SetUrlOpener(std::function<bool(const QUrl&)> opener) { open_url_ = std::move(opener); }
  void CheckBoxPreviewChange();
  void ComboEncodeChange(int index);

  // --- Index Menu page (main_window_index.cpp) ---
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

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFrame();
  void BuildStatusBar(QBoxLayout* window_layout);
  QWidget* BuildSearchPage();
  QWidget* BuildSearchOptions();
  QWidget* BuildResults();
  QWidget* BuildPreview();
  QWidget* BuildIndexPage();
  QWidget* BuildTreeBrowser();
  QWidget* BuildHelpPage();
  void ConnectSearchPage();
  void ConnectIndexPage();
  void SetFirstViewState();
  // Search page: the run (main_window_search.cpp) and the results list (results_events.cpp).
  void ConnectSearchResults();
  SearchOptions ReadSearchOptions();
  void EmptyResults();
  void SearchToRest();
  void ShowSearchErrors(const std::vector<SearchError>& errors);
  void OpenFoundRow(int row, int column);
  void PlaceTopRightLinks();

  // Indexing (main_window_index.cpp).
  IndexingRun& IndexRunner();
  bool RefuseWhileBusy();
  bool ShowRegistryError(const Status& failed);
  void ExecIndexMenuDialog(DatabaseDialogBase* dialog, const std::function<RegistryChange()>& change);
  void RunDueDatabases();
  void IndexDatabaseDone(size_t row);
  void EndIndexRun();
  void ReportIndexErrors(const IndexRunReport& report);

  // Waits, letting events run, while `flag` stays raised.
  void WaitWhileRaised(const bool& flag);

  template <class T = QWidget>
  T* Named(const char* name) const {
    return findChild<T*>(QString::fromLatin1(name));
  }

  AppFolders folders_;
  UiText texts_;
  DisplayFormat format_;
  RunState run_;
  ShellSettings settings_;

  IndexDbModel* index_db_ = nullptr;
  SearchDbModel* search_db_ = nullptr;
  FoundFileModel* select_files_ = nullptr;
  FoundFileModel* tree_files_ = nullptr;
  GridHeader* index_db_header_ = nullptr;
  GridHeader* select_files_header_ = nullptr;
  GridHeader* tree_view_header_ = nullptr;

  Lamp* lamp_search_ = nullptr;
  Lamp* lamp_index_ = nullptr;
  Lamp* lamp_tree_ = nullptr;
  QTimer timer_index_;
  QTimer timer_scheduled_;

  TStopIndexMain* stop_index_ = nullptr;
  TStopSearchMain* stop_search_ = nullptr;
  TNewDBMain* new_db_ = nullptr;
  TEditDBMain* edit_db_ = nullptr;
  std::unique_ptr<WindowDiskInventory> inventory_;
  std::unique_ptr<IndexingRun> indexing_run_;
  RegistrySync* registry_sync_ = nullptr;
  // The status the row in progress had before the progress display wrote "Working ..." into it, put
  // back when the run could not record a result for that row.
  size_t working_row_ = 0;
  std::string status_before_working_, type_status_before_working_;
  bool status_saved_ = false;

  // Re-fit rule 2 keeps these sizes for the list panels; they take effect only while the panel
  // below them (preview, tree browser) is shown, because until then the lists fill their pages.
  int list_files_height_ = 240;
  int index_list_height_ = 212;
  bool lists_fill_pages_ = false;

  // The results list: its header's sort state, how rows are opened, and whether a search run is
  // still on the call stack (its flag may already be lowered by a Stop).
  FoundSortState found_sort_;
  std::function<bool(const QUrl&)> open_url_;
  bool search_on_stack_ = false;
};

}  // namespace quelstor::gui
