// The Search page ("SearchTabMain"): the search line, the options and the databases to search on the
// left, the results list (with its button bar and preview) on the right. Building it and fitting its
// controls is search_page.cpp, the search run search_page_run.cpp, the results list
// search_page_results.cpp, what the user does with the hits (the bar's buttons, the context menu,
// the shortcuts) search_page_actions.cpp; the preview under the list is its PreviewPane.
#pragma once

#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fileops/file_transfer.h"
#include "pages/window_page.h"
#include "search/found_file.h"
#include "search/results_list.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeView;

namespace quelstor {
class FoundRows;
struct CatalogueDatabase;
struct PreparedSearch;
struct SearchError;
struct SearchOptions;
struct SearchOutcome;
struct TSearchDatabaseRow;
}  // namespace quelstor

namespace quelstor::gui {

class FoundFileModel;
class GridHeader;
class Lamp;
class PreviewPane;
class SearchDbModel;

class SearchPage : public WindowPage {
  Q_OBJECT
 public:
  // `lamp` is the status bar's ProgressBarSearch.
  SearchPage(PageHost& host, Lamp* lamp);
  ~SearchPage() override;

  SearchDbModel* SearchDb() const { return search_db_; }
  FoundFileModel* SelectFiles() const { return select_files_; }
  PreviewPane& Preview() const { return *preview_; }

  void BitBtnSearchClick();
  // Search as you type (a Setup switch, off at first): each change of the search text, once the
  // typing pauses for kTypingPauseMs, stops the search under way and starts one for the new text.
  void SetSearchAsYouType(bool on);
  bool SearchAsYouType() const { return as_you_type_; }
  static constexpr int kTypingPauseMs = 150;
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
  // Opens a document or a folder that is there, given as the file URL of its real bytes
  // (kit/file_url.h); xdg-open unless replaced (tests replace it). It answers whether the document or
  // folder could be opened.
  void SetUrlOpener(std::function<bool(const QUrl&)> opener) { open_url_ = std::move(opener); }
  void CheckBoxPreviewChange();
  void ComboEncodeChange(int index);

  // What a search run's thread hands to the window thread (queued): a batch of hits, a database
  // row's new status code, and the run's end with its last hits. Calls of a run that is not the one
  // under way are dropped.
  void SearchRowsFound(uint64_t generation, FoundRows&& rows);
  void SearchRowStatus(uint64_t generation, size_t row, const std::string& real_name,
                       const std::string& code);
  void SearchRunEnded(uint64_t generation, FoundRows&& rows, SearchOutcome outcome);
  // The run has reached an event point: it takes the grid's ticks and the stop from here.
  void SearchEventPoint(uint64_t generation);
  struct SearchJob;

  // What the user does with the hits: the bar's buttons (BitBtnAllFiles .. BitBtnExportFiles), the
  // context menu and the shortcuts of the list all end here. They act on the selected rows.
  void BitBtnAllFilesClick();
  void BitBtnNoneFilesClick();
  void BitBtnOpenFilesClick();       // the folder of each selected hit, once per folder
  void BitBtnClipboardFilesClick();  // full paths, one per line, and as a URI list
  void BitBtnCopyFilesClick();
  void BitBtnMoveFilesClick();
  void BitBtnDeleteFilesClick();  // the Delete Files form: to the trash, or permanently
  void BitBtnExportFilesClick();  // CSV of the selected rows, or of all when none is selected
  void OpenSelectedFiles();       // each selected file with its default application
  void CopySelectedNames();
  void ShowFocusedInTree();
  // Deletes the selected hits after the Delete Files form, whose default is the trash, or, with
  // `permanent_first` (Shift+Delete), the permanent deletion (asked a second time all the same).
  void DeleteSelectedFiles(bool permanent_first);
  // The context menu of the list, its actions named "Action…"; the caller owns it.
  QMenu* MakeResultsMenu(QWidget* parent);
  // Ctrl+C, Ctrl+A, Delete and Shift+Delete in the list; true when the key was taken.
  bool VSTSelectFilesINFOShortcut(const QKeyEvent& key);

  // Every copy of the selected hits (or of the focused one) on every indexed database, in the results
  // list in place of the hits (search_page_copies.cpp).
  void ShowCopiesOfSelected();
  // Rows found otherwise than by a search (copies, files with no copy) in the results list, with their
  // count; `hint` goes to the hint bar. Nothing is done while a search runs.
  void ShowFoundRows(std::vector<TFoundFile> rows, const QString& hint);

  // The results bar above the list (the Setup switch and the settings file's key).
  void SetResultsBarOn(bool on);
  bool ResultsBarOn() const { return results_bar_on_; }

  // The questions the actions ask, replaceable (the tests answer them). Each default shows a dialog.
  struct ActionQuestions {
    std::function<QString()> destination_folder;  // empty: cancelled
    std::function<QString()> export_file;         // empty: cancelled
    std::function<ConflictAnswer(const std::string& source, const std::string& target)> conflict;
    // 0 cancel, 1 to the trash, 2 permanently (the Delete Files form).
    std::function<int(int count, bool permanent_first)> delete_choice;
    std::function<bool(int count)> confirm_permanent;  // the second, explicit choice
    std::function<bool(int folders)> open_many;        // more than 10 windows at once
  };
  ActionQuestions& Questions() { return questions_; }
  // "Show in database tree": the window selects the database (by NameDatabase) and the folder.
  void SetTreeShower(std::function<void(const std::string& database, const std::string& folder)> show) {
    show_in_tree_ = std::move(show);
  }
  // Databases whose files were moved or trashed from here since their last index: their index is
  // older than their disk.
  const std::vector<std::string>& ChangedDatabases() const { return changed_databases_; }

  // The preview box says "On" or "Off" in the current language.
  void ShowPreviewCaption();
  // No database is left to search: the grid of databases, the results and their counters are empty.
  void ForgetSearchResults();

  // The controls that follow the size of their panel: the search box takes the search line less the
  // "Sensitive" box; the result buttons and the counters share the width of the results list.
  void PanelMainSearchResize();
  void PanelListFilesResize();
  void PlaceCounters();
  // Half the height of the page's lower part: the results list takes it while a panel is shown below
  // it; while the list fills the page the height is only kept.
  void SetListHalfHeight(int height);

  // Puts the page into its first view: hidden regions, the options box 160 high, the list filling.
  void SetFirstViewState();
  // The prompt the search box starts with; entering the box while it shows the prompt (in any
  // language) selects it whole, so that typing replaces it.
  static constexpr const char* kSearchPrompt = "Type Your Search";

  // The controls, named as their objectName (the result buttons in their order, BitBtnAllFiles
  // to BitBtnExportFiles).
  QFrame* PanelMainSearch = nullptr;
  QComboBox* ComboTypeYourSearch = nullptr;
  QCheckBox* CheckTypeSearch = nullptr;
  QFrame* PanelDivideSearch = nullptr;
  QFrame* PanelOpcionSearch = nullptr;
  QPushButton* BitBtnSearch = nullptr;
  QCheckBox* CheckDate = nullptr;
  QDateEdit* DateTimePicker01 = nullptr;
  QDateEdit* DateTimePicker02 = nullptr;
  QCheckBox* CheckSize = nullptr;
  QLineEdit* EditSize01 = nullptr;
  QLineEdit* EditSize02 = nullptr;
  QComboBox* ComboSize01 = nullptr;
  QComboBox* ComboSize02 = nullptr;
  QFrame* PanelContent = nullptr;
  QCheckBox* CheckText = nullptr;
  QComboBox* ComboTypeYourContent = nullptr;
  QCheckBox* CheckWhole = nullptr;
  QCheckBox* CheckCase = nullptr;
  QTreeView* VSTSearchDB = nullptr;
  QPushButton* BitBtnAllDB = nullptr;
  QPushButton* BitBtnNoneDB = nullptr;
  QPushButton* BitBtnInverDB = nullptr;
  QFrame* PanelButtonFiles = nullptr;
  std::array<QPushButton*, 8> ResultButtons{};
  QFrame* PanelListFiles = nullptr;
  QTreeView* VSTSelectFilesINFO = nullptr;
  QFrame* PanelStatusFiles = nullptr;
  QLabel* PanelFoundFiles = nullptr;
  QLabel* PanelSelectedFiles = nullptr;
  QLabel* PanelSizeFiles = nullptr;
  QLabel* PanelTimeFiles = nullptr;
  QLabel* PanelProgressFiles = nullptr;
  QWidget* SplitterHorResult = nullptr;
  QFrame* PanelPreviewMain = nullptr;
  QCheckBox* CheckBoxPreview = nullptr;
  QComboBox* ComboEncode = nullptr;
  QPlainTextEdit* ViewerTXT = nullptr;
  QLabel* ViewerGraphics = nullptr;

 signals:
  // A search run has ended (stopped or not), with the text it searched.
  void SearchEnded(const QString& text, bool stopped);
  // Files were moved or trashed from the results: the databases (by title) no longer match their
  // disks.
  void DatabasesChangedOnDisk(const std::vector<std::string>& titles);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  QWidget* BuildSearchOptions();
  QWidget* BuildResults();
  QWidget* BuildPreview();
  void Connect();
  void ConnectSearchResults();
  SearchOptions ReadSearchOptions();
  struct RunWait;
  SearchOutcome RunOnThread(PreparedSearch prepared, std::vector<TSearchDatabaseRow> rows);
  void ShareWithRun(SearchJob& job);
  void EmptyResults();
  void SearchToRest();
  // Lowers the run flag and tells the run's thread to stop (it ends at its next check).
  void StopSearchRun();
  void ShowSearchErrors(const std::vector<SearchError>& errors);
  void OpenFoundRow(int row, int column);
  bool OpenWithDesktop(const QUrl& url);
  void ShowOpenFailure(const QString& message);
  bool ShowsPrompt() const;
  void ConnectTyping();
  void SearchTextTyped();
  void StartTypedSearch();
  void ConnectResultActions();
  std::vector<int> SelectedShownRows() const;
  void TransferSelected(FileOpMode mode);
  void OpenFolders(const std::vector<int>& rows);
  void ShowActionSummary(const QString& title, const QStringList& lines, bool trouble);
  void RowsLeftTheirPlace(const std::vector<int>& rows);
  bool ActionMayStart();
  std::vector<CatalogueDatabase> IndexedDatabases() const;

  SearchDbModel* search_db_ = nullptr;
  FoundFileModel* select_files_ = nullptr;
  GridHeader* select_files_header_ = nullptr;
  Lamp* lamp_search_ = nullptr;
  PreviewPane* preview_ = nullptr;

  // The list's half height (SetListHalfHeight); it takes effect only while a panel below it is shown.
  int list_files_height_ = 240;
  bool list_fills_page_ = false;

  // The results list: its header's sort state, how rows are opened, and whether a search run is
  // still on the call stack (its flag may already be lowered by a Stop): the click that started it
  // waits, turning the event loop, for its thread's end.
  FoundSortState found_sort_;
  std::function<bool(const QUrl&)> open_url_;
  bool search_on_stack_ = false;
  std::shared_ptr<SearchJob> job_;  // the run under way
  RunWait* waiting_ = nullptr;      // its click's wait, for the run's calls

  // Search as you type: the pause after the last change, and a typed search waiting for the run
  // under way to unwind.
  bool as_you_type_ = false;
  QTimer* typing_pause_ = nullptr;
  bool typed_search_waiting_ = false;

  ActionQuestions questions_;
  std::function<void(const std::string&, const std::string&)> show_in_tree_;
  std::vector<std::string> changed_databases_;
  bool results_bar_on_ = true;
  bool file_action_on_ = false;  // a copy, move or deletion is under way (its progress runs the loop)
};

}  // namespace quelstor::gui
