#include "main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>

#include "core/registry.h"
#include "desktop_format.h"
#include "found_file_model.h"
#include "grid_columns.h"
#include "index_inventory.h"
#include "indexing/indexing_run.h"
#include "index_db_model.h"
#include "lamp.h"
#include "qt_text.h"
#include "search_db_model.h"
#include "settings_apply.h"
#include "shell_dialogs.h"
#include "stop_notice.h"
#include "widget_kit.h"

namespace quelstor::gui {

TQELMain::TQELMain(const AppFolders& folders, QWidget* parent)
    : QWidget(parent), folders_(folders), format_(DesktopDisplayFormat()) {
  setObjectName("QELMain");
  setWindowTitle("QEL 2021");
  index_db_ = new IndexDbModel(texts_, this);
  search_db_ = new SearchDbModel(texts_, this);
  select_files_ = new FoundFileModel(HeadersOf(SelectFilesColumns()), this);
  tree_files_ = new FoundFileModel(HeadersOf(TreeViewColumns()), this);
  BuildFrame();

  // The run state has its first values from RunState; both dates of the date filter start at now.
  const QDateTime now = QDateTime::currentDateTime();
  Named<QDateEdit>("DateTimePicker01")->setDateTime(now);
  Named<QDateEdit>("DateTimePicker02")->setDateTime(Named<QDateEdit>("DateTimePicker01")->dateTime());
  settings_.CurrentFontName = U8(font().family());

  timer_index_.setObjectName("TimerIndex");
  timer_index_.setInterval(250);
  connect(&timer_index_, &QTimer::timeout, this, &TQELMain::TimerIndexTimer);
  timer_scheduled_.setObjectName("TimerScheduled");
  timer_scheduled_.setInterval(5000);
  connect(&timer_scheduled_, &QTimer::timeout, this, &TQELMain::TimerScheduledTimer);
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

TQELMain::~TQELMain() = default;

void TQELMain::BuildFrame() {
  auto* window_layout = Column(this, 3);  // the window's border width
  QFrame* panel_main = MakePanel(this, "PanelMain");
  Fill(window_layout, panel_main);
  auto* main_layout = Column(panel_main, 5);
  auto* pages = new QTabWidget(panel_main);
  pages->setObjectName("PageControl1");
  Fill(main_layout, pages);
  QWidget* search = BuildSearchPage();
  search->setObjectName("SearchTabMain");
  pages->addTab(search, "Search");
  QWidget* index = BuildIndexPage();
  index->setObjectName("IndexTabMain");
  pages->addTab(index, "Index Menu");
  QWidget* help = BuildHelpPage();
  help->setObjectName("HelpTabMain");
  pages->addTab(help, "Help");
  pages->setCurrentIndex(0);
  connect(pages, &QTabWidget::currentChanged, this, &TQELMain::PageControl1Change);

  BuildStatusBar(window_layout);

  for (const char* name : {"StaticTextSetup", "StaticTextAbout"}) {
    QLabel* link = MakeTextPanel(this, name, name == std::string_view("StaticTextSetup") ? "Setup" : "About",
                                 false, Qt::AlignRight | Qt::AlignVCenter);
    link->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
    link->raise();
  }
  ConnectSearchPage();
  ConnectSearchResults();
  ConnectIndexPage();
}

void TQELMain::BuildStatusBar(QBoxLayout* window_layout) {
  auto* holder = new QHBoxLayout;
  holder->setContentsMargins(5, 0, 5, 6);
  window_layout->addLayout(holder);
  QFrame* status = MakePanel(this, "PanelStatusHelp");
  status->setFixedHeight(26);
  holder->addWidget(status);
  auto* row = Row(status);
  Fill(row, MakeTextPanel(status, "PanelHelpInfo", "Help", true));

  struct LampPanel {
    const char* panel;
    const char* lamp;
    Lamp** member;
  };
  for (const LampPanel& lp : {LampPanel{"Panel38", "ProgressBarSearch", &lamp_search_},
                              LampPanel{"Panel37", "ProgressBarIndex", &lamp_index_}}) {
    QFrame* panel = MakePanel(status, lp.panel, true);
    Dock(row, panel, 50);
    auto* lamp = new Lamp(panel);
    lamp->setObjectName(lp.lamp);
    Column(panel, 5)->addWidget(lamp);
    *lp.member = lamp;
  }
}

void TQELMain::SetFirstViewState() {
  for (const char* name : {"PanelContent", "PanelButtonFiles", "SplitterHorResult", "PanelPreviewMain",
                           "SplitterIndexHor", "PanelTreeView"})
    Named(name)->hide();
  Named("PanelOpcionSearch")->setFixedHeight(160);
  MakeFill(Named("PanelListFiles"));
  MakeFill(Named("PanelIndexListView"));
  lists_fill_pages_ = true;
  Named<QCheckBox>("CheckBoxPreview")->setChecked(false);
  Named<QCheckBox>("CheckBoxTreeView")->setChecked(false);
  // The tree and the text preview paint double-buffered already: every Qt widget does.
}

void TQELMain::PlaceTopRightLinks() {
  auto* setup = Named<QLabel>("StaticTextSetup");
  auto* about = Named<QLabel>("StaticTextAbout");
  setup->adjustSize();
  about->adjustSize();
  const int top = 11;
  about->move(width() - 14 - about->width(), top);
  setup->move(about->x() - 16 - setup->width(), top);
}

void TQELMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceTopRightLinks();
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
  auto load = quelstor::ReadDataBases(folders_.databases, texts_, format_);
  if (!load) return {load.error().message};
  index_db_->SetRows(std::move(load->rows));
  search_db_->SetRows(std::move(load->search_rows));
  return std::move(load->warnings);
}

bool TQELMain::WriteDataBases() {
  search_db_->SetRows(BuildSearchRows(index_db_->Rows()));
  const Status written = quelstor::WriteDataBases(folders_.databases, index_db_->Rows());
  if (!written) return true;
  QMessageBox::warning(this, windowTitle(),
                       tr("The list of databases could not be saved.\n\nFile: %1\nReason: %2")
                           .arg(Q(folders_.databases + std::string(kRegistryFileName)), Q(written->message)));
  return false;
}

void TQELMain::SetHint(const QString& text) {
  Named<QLabel>("PanelHelpInfo")->setText(text);
}

void TQELMain::PageControl1Change() {
  switch (Named<QTabWidget>("PageControl1")->currentIndex()) {
    case 0:
      PanelMainSearchResize();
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

void TQELMain::StaticTextSetupClick() {
  ShowSetupDialog(*this);
}

void TQELMain::StaticTextAboutClick() {
  ShowAboutDialog(*this);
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
    Named<QPushButton>("BitBtnSearch")->click();
    WaitWhileRaised(run_.search);
  }
  if (run_.indexing) {
    Named<QPushButton>("BitBtnIndexDB")->click();
    WaitWhileRaised(run_.indexing);
  }
  if (run_.search) {
    Named<QPushButton>("BitBtnSearch")->click();
    WaitWhileRaised(run_.search);
  }
}

void TQELMain::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  SaveSettingsAtClose(*this);  // FormClose
  event->accept();
}

bool TQELMain::eventFilter(QObject* watched, QEvent* event) {
  const QString name = watched->objectName();
  switch (event->type()) {
    case QEvent::Resize:
      if (name == "PanelMainSearch")
        PanelMainSearchResize();
      else if (name == "PanelDivideSearch" || name == "PanelDivideIndex")
        PanelDivideResize();
      else if (name == "PanelStatusIndex")
        PanelStatusIndexResize();
      else if (name == "PanelListFiles")
        PanelListFilesResize();
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      if (name == "StaticTextSetup")
        StaticTextSetupClick();
      else if (name == "StaticTextAbout")
        StaticTextAboutClick();
      else if (name == "PanelDBTree")
        PanelDBTreeClick();
      break;
    case QEvent::KeyPress: {
      const bool search_box =
          name == "ComboTypeYourSearch" || (qobject_cast<QLineEdit*>(watched) && watched->parent() &&
                                            watched->parent()->objectName() == "ComboTypeYourSearch");
      if (search_box && ComboTypeYourSearchKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
      if (name == "VSTSelectFilesINFO" && VSTSelectFilesINFOKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quelstor::gui
