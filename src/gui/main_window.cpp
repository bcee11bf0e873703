#include "main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>

#include "core/registry.h"
#include "dialogs/stop_notice.h"
#include "indexing/disk_inventory.h"
#include "kit/desktop_format.h"
#include "kit/grid_columns.h"
#include "kit/lamp.h"
#include "kit/program_icon.h"
#include "kit/qt_text.h"
#include "kit/widget_kit.h"
#include "pages/found_file_model.h"
#include "pages/help_page.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/registry_sync.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "pages/tree_browser.h"

namespace quelstor::gui {

TQELMain::TQELMain(const AppFolders& folders, QWidget* parent)
    : QWidget(parent), folders_(folders), words_(texts_) {
  setObjectName("QELMain");
  setWindowTitle("QEL 2021");
  setWindowIcon(ProgramIcon());
  settings_.CurrentFontName = U8(font().family());
  // The lamps and the timers exist before the pages that drive them.
  lamp_search_ = new Lamp(this);
  lamp_search_->setObjectName("ProgressBarSearch");
  lamp_index_ = new Lamp(this);
  lamp_index_->setObjectName("ProgressBarIndex");
  timer_index_.setObjectName("TimerIndex");
  timer_index_.setInterval(250);
  timer_scheduled_.setObjectName("TimerScheduled");
  timer_scheduled_.setInterval(5000);
  BuildFrame();
  registry_sync_ = new RegistrySync(*this, *index_page_->IndexDb(), *search_page_->SearchDb(), this);

  // The run state has its first values from RunState; the dates of the date filter are the page's.
  connect(&timer_index_, &QTimer::timeout, index_page_, &IndexPage::TimerIndexTimer);
  connect(&timer_scheduled_, &QTimer::timeout, index_page_, &IndexPage::TimerScheduledTimer);
  timer_scheduled_.start();

  SetFirstViewState();

  setMinimumSize(740, 620);
  resize(994, 620);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = rect();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
}

TQELMain::~TQELMain() {
  // The results grid words its cells as it paints, and closing the window paints: it stops using the
  // window's words before they go.
  SelectFiles()->SetWords(nullptr);
}

void TQELMain::BuildFrame() {
  auto* window_layout = Column(this, 3);  // the window's border width
  QFrame* panel_main = MakePanel(this, "PanelMain");
  Fill(window_layout, panel_main);
  auto* main_layout = Column(panel_main, 5);
  PageControl1 = new QTabWidget(panel_main);
  PageControl1->setObjectName("PageControl1");
  Fill(main_layout, PageControl1);
  search_page_ = new SearchPage(*this, lamp_search_);
  PageControl1->addTab(search_page_, "Search");
  index_page_ = new IndexPage(*this, lamp_index_, timer_index_, timer_scheduled_);
  PageControl1->addTab(index_page_, "Index Menu");
  help_page_ = new HelpPage(*this);
  PageControl1->addTab(help_page_, "Help");
  PageControl1->setCurrentIndex(0);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TQELMain::PageControl1Change);
  search_page_->PanelDivideSearch->installEventFilter(this);
  index_page_->PanelDivideIndex->installEventFilter(this);
  // "Show in database tree" of a hit: the Index Menu page with the hit's database and folder.
  search_page_->SetTreeShower([this](const std::string& database, const std::string& folder) {
    if (index_page_->Browser().ShowFolder(database, folder)) PageControl1->setCurrentWidget(index_page_);
  });
  // Disks that come and go show in both grids of databases; files moved or trashed from the results
  // mark their databases as older than their disks; what the Index Menu finds (files with no copy)
  // goes to the results list.
  index_page_->ShowPresenceIn(search_page_->SearchDb());
  connect(search_page_, &SearchPage::DatabasesChangedOnDisk, index_page_, &IndexPage::MarkChangedOnDisk);
  index_page_->SetResultsShower([this](std::vector<TFoundFile> rows, const QString& hint) {
    PageControl1->setCurrentWidget(search_page_);
    search_page_->ShowFoundRows(std::move(rows), hint);
  });

  BuildStatusBar(window_layout);

  StaticTextSetup = MakeTextPanel(this, "StaticTextSetup", "Setup", false, Qt::AlignRight | Qt::AlignVCenter);
  StaticTextAbout = MakeTextPanel(this, "StaticTextAbout", "About", false, Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* link : {StaticTextSetup, StaticTextAbout}) {
    link->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
    link->raise();
  }
}

void TQELMain::BuildStatusBar(QBoxLayout* window_layout) {
  auto* holder = new QHBoxLayout;
  holder->setContentsMargins(5, 0, 5, 6);
  window_layout->addLayout(holder);
  QFrame* status = MakePanel(this, "PanelStatusHelp");
  status->setFixedHeight(26);
  holder->addWidget(status);
  auto* row = Row(status);
  PanelHelpInfo = MakeTextPanel(status, "PanelHelpInfo", "Help", true);
  Fill(row, PanelHelpInfo);
  for (const auto& [panel_name, lamp] :
       {std::pair{"Panel38", lamp_search_}, std::pair{"Panel37", lamp_index_}}) {
    QFrame* panel = MakePanel(status, panel_name, true);
    Dock(row, panel, 50);
    lamp->setParent(panel);
    Column(panel, 5)->addWidget(lamp);
  }
}

void TQELMain::SetFirstViewState() {
  search_page_->SetFirstViewState();
  index_page_->SetFirstViewState();
  // The tree and the text preview paint double-buffered already: every Qt widget does.
}

void TQELMain::PlaceTopRightLinks() {
  StaticTextSetup->adjustSize();
  StaticTextAbout->adjustSize();
  const int top = 11;
  StaticTextAbout->move(width() - 14 - StaticTextAbout->width(), top);
  StaticTextSetup->move(StaticTextAbout->x() - 16 - StaticTextSetup->width(), top);
}

void TQELMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceTopRightLinks();
}

IndexDbModel* TQELMain::IndexDb() const {
  return index_page_->IndexDb();
}
SearchDbModel* TQELMain::SearchDb() const {
  return search_page_->SearchDb();
}
FoundFileModel* TQELMain::SelectFiles() const {
  return search_page_->SelectFiles();
}
FoundFileModel* TQELMain::TreeFiles() const {
  return index_page_->TreeFiles();
}
Lamp* TQELMain::ProgressBarTreeView() const {
  return index_page_->ProgressBarTreeView;
}

void TQELMain::AttachDatabaseDialogs(TNewDBMain* new_db, TEditDBMain* edit_db) {
  index_page_->AttachDatabaseDialogs(new_db, edit_db);
}
const DiskInventory& TQELMain::Inventory() {
  return index_page_->Inventory();
}
void TQELMain::SetDiskInventory(std::unique_ptr<DiskInventory> inventory) {
  index_page_->SetDiskInventory(std::move(inventory));
}
const std::string& TQELMain::CurrentIndexName() {
  return index_page_->CurrentIndexName();
}

void TQELMain::AttachStopNotices(TStopIndexMain* stop_index, TStopSearchMain* stop_search) {
  stop_index_ = stop_index;
  stop_search_ = stop_search;
}

void TQELMain::ShowStopIndex() {
  if (stop_index_) stop_index_->exec();
}

void TQELMain::ShowStopSearch() {
  if (stop_search_) stop_search_->exec();
}

void TQELMain::ResetLang() {
  texts_.ResetLang();
}

std::vector<std::string> TQELMain::ReadDataBases() {
  return registry_sync_->Load();
}

bool TQELMain::WriteDataBases() {
  return ShowRegistryError(registry_sync_->Save());
}

bool TQELMain::ApplyRegistryChange(const RegistryChange& change) {
  return ShowRegistryError(registry_sync_->Apply(change));
}

bool TQELMain::ApplyRegistryOptionsChange(const RegistryOptionsChange& change) {
  return ShowRegistryError(registry_sync_->Apply(change));
}

bool TQELMain::RefreshRegistry() {
  return registry_sync_->RefreshIfChanged();
}

void TQELMain::ListForSearch(const std::vector<TDatabaseEntry>& registry_rows) {
  search_page_->SearchDb()->SetRows(BuildSearchRows(registry_rows));
}

void TQELMain::ForgetSearchResults() {
  search_page_->ForgetSearchResults();
}

void TQELMain::ShowOnOffCaptions() {
  search_page_->ShowPreviewCaption();
  index_page_->ShowTreeCaption();
}

bool TQELMain::ShowRegistryError(const Status& failed) {
  if (!failed) return true;
  QMessageBox::warning(this, windowTitle(),
                       tr("The list of databases could not be saved.\n\nFile: %1\nReason: %2")
                           .arg(Q(folders_.databases + std::string(kRegistryFileName)), Q(failed->message)));
  return false;
}

void TQELMain::SetHint(const QString& text) {
  PanelHelpInfo->setText(text);
}

void TQELMain::PageControl1Change() {
  switch (PageControl1->currentIndex()) {
    case 0:
      search_page_->PanelMainSearchResize();
      SetHint(Q(texts_.Text("vHlp0010")));
      break;
    case 1:
      SetHint(Q(texts_.Text("vHlp0020")));
      break;
    case 2:
      SetHint(Q(texts_.Text("vHlp0030")));
      break;
    default:
      break;
  }
}

// The list panels and the folder tree take half of their page. While the lists fill their pages the
// heights are only kept, for the moment a panel below them is shown.
void TQELMain::PanelDivideResize() {
  search_page_->SetListHalfHeight(search_page_->PanelDivideSearch->height() / 2);
  index_page_->SetListHalfHeight(index_page_->PanelDivideIndex->height() / 2);
  index_page_->PanelTreeViewResize();
}

void TQELMain::WaitWhileRaised(const bool& flag) {
  while (flag) {
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// A running indexing run or search is stopped through the same click the user would make; both stop
// paths lower their flag before the click returns, so the waits normally end at once.
void TQELMain::FormCloseQuery() {
  // A search started during an indexing run runs inside the walk, and the Index button refuses to act
  // while a search is under way: with both running, the search has to stop first or the wait for the
  // indexing flag would never end.
  if (run_.indexing && run_.search) {
    search_page_->BitBtnSearch->click();
    WaitWhileRaised(run_.search);
  }
  if (run_.indexing) {
    index_page_->BitBtnIndexDB->click();
    WaitWhileRaised(run_.indexing);
  }
  if (run_.search) {
    search_page_->BitBtnSearch->click();
    WaitWhileRaised(run_.search);
  }
}

void TQELMain::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  FormClose();
  event->accept();
}

bool TQELMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize &&
      (watched == search_page_->PanelDivideSearch || watched == index_page_->PanelDivideIndex)) {
    PanelDivideResize();
  } else if (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == StaticTextSetup)
      StaticTextSetupClick();
    else if (watched == StaticTextAbout)
      StaticTextAboutClick();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quelstor::gui
