// The Index Menu page: the database buttons, the registry grid with its counters, and the database
// tree browser below it (built and laid out, hidden from start-up on).
#include "pages/index_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "indexing/indexing_run.h"
#include "kit/grid_columns.h"
#include "kit/lamp.h"
#include "kit/qt_text.h"
#include "kit/refit.h"
#include "kit/splitter_bar.h"
#include "kit/widget_kit.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "pages/index_inventory.h"
#include "pages/tree_browser.h"

namespace quelstor::gui {

namespace {

QFrame* Separator(QWidget* parent) {
  auto* s = new QFrame(parent);
  s->setFrameStyle(QFrame::VLine | QFrame::Raised);
  return s;
}

}  // namespace

// The order of the steps matters. The models come first because Build hands them to the grids. The
// browser comes after Build because it is given the widgets made there, and before Connect because
// several of the handlers connected there call straight into it.
IndexPage::IndexPage(PageHost& host, Lamp* lamp, QTimer& timer_index, QTimer& timer_scheduled)
    : WindowPage(host, "IndexTabMain"),
      lamp_index_(lamp),
      timer_index_(timer_index),
      timer_scheduled_(timer_scheduled) {
  index_db_ = new IndexDbModel(words_, this);
  tree_files_ = new FoundFileModel(HeadersOf(TreeViewColumns()), this);
  Build();
  browser_ = new TreeBrowser(host_,
                             {TreeViewDB, VSTreeView, VSTIndexDB, CheckBoxTreeView, SplitterIndexHor,
                              PanelTreeView, ProgressBarTreeView},
                             *index_db_, *tree_files_, this);
  Connect();
  SetUpPresence();
  ConnectCopies();
}

IndexPage::~IndexPage() = default;

// Nests the page from the outside in: a button bar 46 high, and below it PanelDivideIndex with the
// registry list, the splitter and the tree browser. The widget members are set here or in
// BuildTreeBrowser, so nothing may use them earlier.
void IndexPage::Build() {
  auto* page_layout = Column(this);
  QFrame* index000 = MakePanel(this, "PanelIndex000");
  Fill(page_layout, index000);
  auto* layout = Column(index000);

  QFrame* buttons = MakePanel(index000, "PanelButtonIndex", true);
  Dock(layout, buttons, 46);
  auto* row = Row(buttons, 4);
  row->setSpacing(2);
  BitBtnNewDB = MakeButton(buttons, "BitBtnNewDB", "New");
  BitBtnEditDB = MakeButton(buttons, "BitBtnEditDB", "Edit");
  BitBtnDeleteDB = MakeButton(buttons, "BitBtnDeleteDB", "Delete");
  BitBtnImportDB = MakeButton(buttons, "BitBtnImportDB", "Import");
  BitBtnExportDB = MakeButton(buttons, "BitBtnExportDB", "Export");
  BitBtnIndexDB = MakeButton(buttons, "BitBtnIndexDB", "Index");
  Dock(row, BitBtnNewDB, 105);
  Dock(row, BitBtnEditDB, 105);
  Dock(row, BitBtnDeleteDB, 105);
  row->addSpacing(6);
  row->addWidget(Separator(buttons));
  row->addSpacing(6);
  Dock(row, BitBtnImportDB, 105);
  Dock(row, BitBtnExportDB, 105);
  row->addSpacing(6);
  row->addWidget(Separator(buttons));
  row->addSpacing(6);
  Dock(row, BitBtnIndexDB, 130);
  row->addStretch(1);

  PanelDivideIndex = MakePanel(index000, "PanelDivideIndex");
  Fill(layout, PanelDivideIndex);
  auto* divide_layout = Column(PanelDivideIndex);

  PanelIndexListView = MakePanel(PanelDivideIndex, "PanelIndexListView", true);
  Dock(divide_layout, PanelIndexListView, 212);
  auto* list_layout = Column(PanelIndexListView, 1);
  VSTIndexDB = new QTreeView(PanelIndexListView);
  VSTIndexDB->setObjectName("VSTIndexDB");
  // The header is given the model's own sort column, so both start from the same one.
  index_db_header_ = SetUpGrid(VSTIndexDB, index_db_, IndexDbColumns(), index_db_->SortColumn());
  // Column 2 is the status column, the same number IndexDbModel::CellText uses for the status
  // word.
  FitStatusColumn(VSTIndexDB, 2, texts_);
  VSTIndexDB->setSelectionMode(QAbstractItemView::SingleSelection);
  Fill(list_layout, VSTIndexDB);
  PanelStatusIndex = MakePanel(PanelIndexListView, "PanelStatusIndex");
  Dock(list_layout, PanelStatusIndex, 25);
  // The four counters are put into no layout. PanelStatusIndexResize places them whenever the bar
  // changes its size, through the event filter that Connect installs.
  PanelIndexedDB = MakeTextPanel(PanelStatusIndex, "PanelIndexedDB", " Indexed:", true);
  PanelFileDB = MakeTextPanel(PanelStatusIndex, "PanelFileDB", " Item: ", true);
  PanelTimeDB = MakeTextPanel(PanelStatusIndex, "PanelTimeDB", " Time:", true);
  PanelDatabaseDB = MakeTextPanel(PanelStatusIndex, "PanelDatabaseDB", " Database:", true);

  auto* splitter = new SplitterBar(Qt::Vertical, PanelDivideIndex);
  splitter->setObjectName("SplitterIndexHor");
  // The splitter acts on the list panel above it; the tree browser fills what remains of the
  // height.
  splitter->SetTarget(PanelIndexListView);
  SplitterIndexHor = splitter;
  divide_layout->addWidget(splitter);
  Fill(divide_layout, BuildTreeBrowser());
}

// The panel is made without a parent, and Build puts it below the splitter at once. It holds the
// folder tree at the left, a splitter, and the file grid filling the rest.
QWidget* IndexPage::BuildTreeBrowser() {
  PanelTreeView = MakePanel(nullptr, "PanelTreeView");
  auto* layout = Row(PanelTreeView);

  PanelFolderTreeView = MakePanel(PanelTreeView, "PanelFolderTreeView", true);
  Dock(layout, PanelFolderTreeView, 334);
  auto* folders_layout = Column(PanelFolderTreeView, 1);
  QFrame* title = MakePanel(PanelFolderTreeView, "PanelTitleTree");
  Dock(folders_layout, title, 24);
  auto* title_layout = Row(title);
  PanelDBTree = MakeTextPanel(title, "PanelDBTree", "Database Tree", false, Qt::AlignCenter);
  Fill(title_layout, PanelDBTree);
  // The check box is a child of the title panel and lies on top of its text, which is why
  // ShowTreeCaption indents that text. A left click on the box is handled by the box, so the
  // title's event filter sees only clicks beside it.
  CheckBoxTreeView = MakeCheck(PanelDBTree, "CheckBoxTreeView", "On");
  Row(PanelDBTree, 2)->addWidget(CheckBoxTreeView, 0, Qt::AlignLeft);
  QFrame* lamp_panel = MakePanel(title, "Panel39");
  Dock(title_layout, lamp_panel, 50);
  ProgressBarTreeView = new Lamp(lamp_panel);
  ProgressBarTreeView->setObjectName("ProgressBarTreeView");
  Column(lamp_panel, 5)->addWidget(ProgressBarTreeView);

  TreeViewDB = new QTreeWidget(PanelFolderTreeView);
  TreeViewDB->setObjectName("TreeViewDB");
  TreeViewDB->setHeaderHidden(true);
  TreeViewDB->setRootIsDecorated(true);
  TreeViewDB->setSelectionBehavior(QAbstractItemView::SelectRows);
  TreeViewDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Fill(folders_layout, TreeViewDB);

  auto* splitter = new SplitterBar(Qt::Horizontal, PanelTreeView);
  splitter->setObjectName("SplitterTreeView");
  splitter->SetTarget(PanelFolderTreeView);
  layout->addWidget(splitter);

  QFrame* files = MakePanel(PanelTreeView, "PanelFilesTreeView");
  Fill(layout, files);
  VSTreeView = new QTreeView(files);
  VSTreeView->setObjectName("VSTreeView");
  tree_view_header_ = SetUpGrid(VSTreeView, tree_files_, TreeViewColumns(), 1);
  Column(files)->addWidget(VSTreeView);
  return PanelTreeView;
}

// Two panels are watched by an event filter because what is needed from them, a resize and a mouse
// click, comes as an event and not as a signal of a plain label or frame.
void IndexPage::Connect() {
  PanelStatusIndex->installEventFilter(this);
  PanelDBTree->installEventFilter(this);

  // Pairs each button with its handler, so a new button needs only one more entry here.
  const std::pair<QPushButton*, void (IndexPage::*)()> kButtons[] = {
      {BitBtnNewDB, &IndexPage::BitBtnNewDBClick},       {BitBtnEditDB, &IndexPage::BitBtnEditDBClick},
      {BitBtnDeleteDB, &IndexPage::BitBtnDeleteDBClick}, {BitBtnImportDB, &IndexPage::BitBtnImportDBClick},
      {BitBtnExportDB, &IndexPage::BitBtnExportDBClick}, {BitBtnIndexDB, &IndexPage::BitBtnIndexDBClick}};
  for (const auto& [button, handler] : kButtons) connect(button, &QPushButton::clicked, this, handler);

  connect(index_db_header_, &GridHeader::HeaderClick, this, &IndexPage::VSTIndexDBHeaderClick);
  connect(VSTIndexDB, &QTreeView::clicked, this, &IndexPage::VSTIndexDBNodeClick);
  connect(CheckBoxTreeView, &QCheckBox::toggled, this, &IndexPage::CheckBoxTreeViewChange);
  connect(TreeViewDB, &QTreeWidget::itemSelectionChanged, this, &IndexPage::TreeViewDBSelectionChanged);
  connect(tree_view_header_, &GridHeader::HeaderClick, this, &IndexPage::VSTreeViewHeaderClick);
}

// Puts the page into its list-only state: splitter and tree are hidden and the list panel takes
// the whole height. The flag keeps SetListHalfHeight from fixing the list's height while this
// lasts. Unchecking the box emits toggled only if it was checked, and then runs
// CheckBoxTreeViewChange, so the browser must exist by now.
void IndexPage::SetFirstViewState() {
  SplitterIndexHor->hide();
  PanelTreeView->hide();
  MakeFill(PanelIndexListView);
  list_fills_page_ = true;
  CheckBoxTreeView->setChecked(false);
}

// Qt has already set the new geometry when a resize event arrives, so the counters can be placed
// from the panel's current width. The events are only observed: each one still goes on to the base
// class, whose answer decides whether the panel gets it.
bool IndexPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == PanelStatusIndex) {
    PanelStatusIndexResize();
  } else if (event->type() == QEvent::MouseButtonRelease && watched == PanelDBTree &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    PanelDBTreeClick();
  }
  return WindowPage::eventFilter(watched, event);
}

// Sorting the registry: refused while an indexing run writes rows; only the left button sorts; the
// check column takes no click.
void IndexPage::VSTIndexDBHeaderClick(int column, Qt::MouseButton button) {
  if (run_.indexing) {
    ShowStopIndex();
    return;
  }
  if (button == Qt::LeftButton && column > 0) {
    // The state is changed first because Sort is given the column and direction read back from the
    // model.
    index_db_->ClickSortState(column);
    index_db_->Sort(index_db_->SortColumn(), index_db_->SortOrder());
  }
  // This also runs after a click that sorted nothing, such as a right click or one on column 0.
  // The mark then shows the unchanged state of the model.
  index_db_header_->SetSortMark(index_db_->SortColumn(), index_db_->SortOrder());
}

void IndexPage::VSTIndexDBNodeClick(const QModelIndex&) {}

// The database tree browser (tree_browser.cpp); it follows the focus of VSTIndexDB by itself.
void IndexPage::CheckBoxTreeViewChange() {
  browser_->CheckBoxTreeViewChange();
  host_.ShowOnOffCaptions();
}

// Reached from eventFilter, on releasing the left button over the tree's title.
void IndexPage::PanelDBTreeClick() {
  browser_->PanelDBTreeClick();
}

void IndexPage::TreeViewDBSelectionChanged() {
  browser_->TreeViewDBSelectionChanged();
}

// Unlike the registry's header click, this passes on every button and column, and makes no check
// here for an indexing run.
void IndexPage::VSTreeViewHeaderClick(int column, Qt::MouseButton button) {
  browser_->VSTreeViewHeaderClick(column, button);
}

// The caption has to be set before the indent is worked out, because the size hint of the box
// depends on its text. This has to be called again whenever the box is switched or the language
// changes.
void IndexPage::ShowTreeCaption() {
  CheckBoxTreeView->setText(Q(texts_.Text(CheckBoxTreeView->isChecked() ? "vCap1300" : "vCap1305")));
  // The box lies over the left end of the tree's title: the title starts after it, whatever the
  // length of "On" in the language (centred, a long title ran under the box).
  PanelDBTree->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // With a box 40 pixels wide, the title text starts 52 pixels in, which leaves 12 pixels as a
  // gap.
  PanelDBTree->setIndent(CheckBoxTreeView->sizeHint().width() + 12);
}

namespace {
constexpr int kCounterLeft = 2;  // the first counter of the bar keeps this left edge
}  // namespace

// The height is remembered even while the list fills the page, but is applied only when it does
// not. A negative height is kept as given and applied as 0, since Qt takes no negative sizes.
void IndexPage::SetListHalfHeight(int height) {
  index_list_height_ = height;
  if (!list_fills_page_) PanelIndexListView->setFixedHeight(std::max(index_list_height_, 0));
}

// Gives the folder tree half of the browser's width, rounded down: 801 gives 400. The file grid
// takes the rest, together with the splitter.
void IndexPage::PanelTreeViewResize() {
  PanelFolderTreeView->setFixedWidth(std::max(PanelTreeView->width() / 2, 0));
}

void IndexPage::PanelStatusIndexResize() {
  const auto spans = IndexCounterSpans(PanelStatusIndex->width(), kCounterLeft);
  // The order here decides which span each counter gets, from the first span on. The loop runs
  // over the spans, so IndexCounterSpans must not return more of them than there are labels in
  // this array.
  QLabel* const counters[] = {PanelIndexedDB, PanelFileDB, PanelTimeDB, PanelDatabaseDB};
  for (size_t i = 0; i < spans.size(); ++i)
    counters[i]->setGeometry(spans[i].left, 0, spans[i].width, PanelStatusIndex->height());
}

}  // namespace quelstor::gui
