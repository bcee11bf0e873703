// TQELMain, the program's main window: three pages (Search, Index Menu, Help), the hint panel with
// the two work lamps, the Setup and About links, the four grids and the two timers. It owns the run
// state every operation shares (RunState, pages/window_page.h).
//
// The window holds the frame, the status bar, the shared state and the wiring; each page is its own
// class with its controls as typed members and its handlers: SearchPage (pages/search_page.h),
// IndexPage (pages/index_page.h), HelpPage (pages/help_page.h). A page sees the window only as its
// PageHost. A handler of a page is reached through the page: `Search()->BitBtnSearchClick()`,
// `Index()->BitBtnIndexDBClick()`.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/app_folders.h"
#include "core/registry_update.h"
#include "kit/desktop_format.h"
#include "pages/window_page.h"
#include "shell/ui_text.h"

class QBoxLayout;
class QFrame;
class QLabel;
class QTabWidget;

namespace quelstor {
class DiskInventory;
}  // namespace quelstor

namespace quelstor::gui {

class FoundFileModel;
class HelpPage;
class IndexDbModel;
class IndexPage;
class Lamp;
class RegistrySync;
class SearchDbModel;
class SearchPage;
class TEditDBMain;
class TNewDBMain;
class TStopIndexMain;
class TStopSearchMain;

// Shell settings with their first values, replaced by the settings file when it holds them.
struct ShellSettings {
  std::string CurrentLanguage = "Default";  // no language file applied
  std::string CurrentFontName;              // the window's font at creation
  std::string CurrentFontSize = "11";
};

class TQELMain : public QWidget, public PageHost {
  Q_OBJECT
 public:
  // FormCreate: builds every control, fixes the folders, gives the run state its first values and
  // puts the window into its first view. Nothing is read or written on disk here.
  explicit TQELMain(const AppFolders& folders, QWidget* parent = nullptr);
  ~TQELMain() override;

  const AppFolders& Folders() const override { return folders_; }
  UiText& Texts() override { return texts_; }
  const TableWords& Words() const override { return words_; }
  RunState& Run() override { return run_; }
  ShellSettings& Settings() { return settings_; }

  SearchPage* Search() const { return search_page_; }
  IndexPage* Index() const { return index_page_; }
  HelpPage* Help() const { return help_page_; }

  // The grid models, kept by their pages.
  IndexDbModel* IndexDb() const;
  SearchDbModel* SearchDb() const;
  FoundFileModel* SelectFiles() const;
  FoundFileModel* TreeFiles() const;

  Lamp* ProgressBarSearch() const { return lamp_search_; }
  Lamp* ProgressBarIndex() const { return lamp_index_; }
  Lamp* ProgressBarTreeView() const;
  QTimer* TimerIndex() { return &timer_index_; }
  QTimer* TimerScheduled() { return &timer_scheduled_; }

  // The notices shown instead of an operation that would clash with a run.
  void AttachStopNotices(TStopIndexMain* stop_index, TStopSearchMain* stop_search);
  void ShowStopIndex() override;
  void ShowStopSearch() override;

  // The New/Edit dialogs, the disk inventory and the indexing run live with the Index Menu page.
  void AttachDatabaseDialogs(TNewDBMain* new_db, TEditDBMain* edit_db);
  const DiskInventory& Inventory();
  void SetDiskInventory(std::unique_ptr<DiskInventory> inventory);
  // RealName of the database whose index files are being written, empty otherwise: a search started
  // during a run skips that database.
  const std::string& CurrentIndexName() override;

  // Start-up, before the registry is read: the built-in English texts into the table (the controls
  // keep the texts they were built with).
  void ResetLang();
  // Start-up: Databases.ini into VSTIndexDB and VSTSearchDB. Returns what was wrong with a damaged
  // or unreadable file (empty when it loaded cleanly or does not exist).
  std::vector<std::string> ReadDataBases();
  // Writes the registry from the rows of VSTIndexDB and rebuilds VSTSearchDB from them (its ticks
  // stay on the databases still listed). A failed write is shown to the user; returns whether the
  // file was written.
  bool WriteDataBases() override;
  // A change of the registry (New, Edit, Delete, Import) applied to Databases.ini as it is on disk,
  // under its lock; the grids then show the file. A failure is shown to the user; returns success.
  bool ApplyRegistryChange(const RegistryChange& change) override;
  bool ApplyRegistryOptionsChange(const RegistryOptionsChange& change) override;
  // Takes Databases.ini into the grids when another process changed it (not while busy).
  bool RefreshRegistry() override;

  void SetHint(const QString& text) override;
  void ShowOnOffCaptions() override;
  QWidget& Window() override { return *this; }
  void ListForSearch(const std::vector<TDatabaseEntry>& registry_rows) override;
  void ForgetSearchResults() override;

  // On the resize of PanelDivideSearch or PanelDivideIndex: the list panels and the folder tree take
  // half of their page.
  void PanelDivideResize();
  // The Setup and About links sit at the top right, as wide as their texts: after a resize, a
  // language or a font.
  void PlaceTopRightLinks();

  void PageControl1Change();
  // The Setup and About links open their dialogs, and closing the window writes qel.ini. These three
  // belong to the shell and are defined there, beside what they open (shell/shell_dialogs.cpp,
  // shell/settings_apply.cpp): the window needs no shell header.
  void StaticTextSetupClick();
  void StaticTextAboutClick();
  void FormClose();
  void FormCloseQuery();

  // The frame's controls, named as their objectName.
  QTabWidget* PageControl1 = nullptr;
  QLabel* PanelHelpInfo = nullptr;
  QLabel* StaticTextSetup = nullptr;
  QLabel* StaticTextAbout = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFrame();
  void BuildStatusBar(QBoxLayout* window_layout);
  void SetFirstViewState();

  bool ShowRegistryError(const Status& failed);

  // Waits, letting events run, while `flag` stays raised.
  void WaitWhileRaised(const bool& flag);

  AppFolders folders_;
  UiText texts_;
  DesktopWords words_;  // after texts_, which it reads
  RunState run_;
  ShellSettings settings_;

  Lamp* lamp_search_ = nullptr;
  Lamp* lamp_index_ = nullptr;
  QTimer timer_index_;
  QTimer timer_scheduled_;
  TStopIndexMain* stop_index_ = nullptr;
  TStopSearchMain* stop_search_ = nullptr;
  RegistrySync* registry_sync_ = nullptr;

  SearchPage* search_page_ = nullptr;
  IndexPage* index_page_ = nullptr;
  HelpPage* help_page_ = nullptr;
};

}  // namespace quelstor::gui
