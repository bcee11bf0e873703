// The Search page ("SearchTabMain"): the search line, the options and the databases to search on the
// left, the results list (with its hidden button bar and preview) on the right. Building it is
// search_page.cpp, the search run main_window_search.cpp, the results list results_events.cpp.
#pragma once

#include <QUrl>
#include <array>
#include <functional>
#include <vector>

#include "pages/window_page.h"
#include "search/results_list.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace quelstor {
struct SearchError;
struct SearchOptions;
struct TSearchDatabaseRow;
}  // namespace quelstor

namespace quelstor::gui {

class FoundFileModel;
class GridHeader;
class Lamp;
class SearchDbModel;

class SearchPage : public WindowPage {
  Q_OBJECT
 public:
  // `lamp` is the status bar's ProgressBarSearch.
  SearchPage(TQELMain& main, Lamp* lamp);

  SearchDbModel* SearchDb() const { return search_db_; }
  FoundFileModel* SelectFiles() const { return select_files_; }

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
  // Opens a document or a folder; QDesktopServices::openUrl unless replaced (tests replace it). It
  // answers whether the document or folder could be opened.
  void SetUrlOpener(std::function<bool(const QUrl&)> opener) { open_url_ = std::move(opener); }
  void CheckBoxPreviewChange();
  void ComboEncodeChange(int index);

  // Re-fit rules 1 (the search line) and 4 (the results bar and its counters).
  void PanelMainSearchResize();
  void PanelListFilesResize();
  // Rule 2 for this page: the list panel's half height, applied only while a panel is shown below it.
  void SetListHalfHeight(int height);

  // Puts the page into its first view: hidden regions, the options box 160 high, the list filling.
  void SetFirstViewState();
  // The design text of the search box, selected whole on focus while the box still shows it.
  static constexpr const char* kDesignSearchText = "Type Your Search";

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
  void EmptyResults();
  void SearchToRest();
  void ShowSearchErrors(const std::vector<SearchError>& errors);
  void OpenFoundRow(int row, int column);
  bool OpenWithDesktop(const QUrl& url);
  void ShowOpenFailure(const QString& message);
  bool ShowsDesignText() const;

  SearchDbModel* search_db_ = nullptr;
  FoundFileModel* select_files_ = nullptr;
  GridHeader* select_files_header_ = nullptr;
  Lamp* lamp_search_ = nullptr;

  // Rule 2 keeps the list's half height; it takes effect only while a panel below the list is shown.
  int list_files_height_ = 240;
  bool list_fills_page_ = false;

  // The results list: its header's sort state, how rows are opened, and whether a search run is
  // still on the call stack (its flag may already be lowered by a Stop).
  FoundSortState found_sort_;
  std::function<bool(const QUrl&)> open_url_;
  bool search_on_stack_ = false;
};

}  // namespace quelstor::gui
