// The Index Menu page: the database buttons, the registry grid with its counters, and the database
// tree browser below it (built and laid out, hidden from start-up on).
#include <QTreeView>
#include <QTreeWidget>

#include "found_file_model.h"
#include "grid_columns.h"
#include "index_db_model.h"
#include "lamp.h"
#include "main_window.h"
#include "splitter_bar.h"
#include "widget_kit.h"

namespace quelstor::gui {

namespace {

// The frame belongs to `parent`, but the caller still has to add it to a layout.
QFrame* Separator(QWidget* parent) {
  auto* s = new QFrame(parent);
  s->setFrameStyle(QFrame::VLine | QFrame::Raised);
  return s;
}

}  // namespace

// Builds the page from the top down and returns it without a parent, so the caller has to place
// it. The object names given to the widgets are the keys ConnectIndexPage looks them up by, so a
// rename has to be made in both places.
QWidget* TQELMain::BuildIndexPage() {
  auto* page = new QWidget;
  auto* page_layout = Column(page);
  QFrame* index000 = MakePanel(page, "PanelIndex000");
  Fill(page_layout, index000);
  auto* layout = Column(index000);

  QFrame* buttons = MakePanel(index000, "PanelButtonIndex", true);
  Dock(layout, buttons, 46);
  auto* row = Row(buttons, 4);
  row->setSpacing(2);
  Dock(row, MakeButton(buttons, "BitBtnNewDB", "New"), 105);
  Dock(row, MakeButton(buttons, "BitBtnEditDB", "Edit"), 105);
  Dock(row, MakeButton(buttons, "BitBtnDeleteDB", "Delete"), 105);
  row->addSpacing(6);
  row->addWidget(Separator(buttons));
  row->addSpacing(6);
  Dock(row, MakeButton(buttons, "BitBtnImportDB", "Import"), 105);
  Dock(row, MakeButton(buttons, "BitBtnExportDB", "Export"), 105);
  row->addSpacing(6);
  row->addWidget(Separator(buttons));
  row->addSpacing(6);
  Dock(row, MakeButton(buttons, "BitBtnIndexDB", "Index"), 130);
  row->addStretch(1);

  QFrame* divide = MakePanel(index000, "PanelDivideIndex");
  Fill(layout, divide);
  auto* divide_layout = Column(divide);

  QFrame* list = MakePanel(divide, "PanelIndexListView", true);
  // The order of adding to this column is the order on the page: the list with its starting height
  // of 212, the splitter bar, then the tree browser, which fills what is left.
  Dock(divide_layout, list, 212);
  auto* list_layout = Column(list, 1);
  auto* grid = new QTreeView(list);
  grid->setObjectName("VSTIndexDB");
  // index_db_ is dereferenced here, so the model has to exist before the page is built. Its
  // starting sort column is 2, which puts the mark over "Status" although no row has been sorted
  // yet. The returned header is kept because ConnectIndexPage listens to it.
  index_db_header_ = SetUpGrid(grid, index_db_, IndexDbColumns(), index_db_->SortColumn());
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Fill(list_layout, grid);
  QFrame* counters = MakePanel(list, "PanelStatusIndex");
  Dock(list_layout, counters, 25);
  const std::pair<const char*, const char*> kCounters[] = {{"PanelIndexedDB", " Indexed:"},
                                                           {"PanelFileDB", " Item: "},
                                                           {"PanelTimeDB", " Time:"},
                                                           {"PanelDatabaseDB", " Database:"}};
  // The counters are only created here and put in no layout; ConnectIndexPage sets the window's
  // event filter on their panel.
  for (const auto& [name, caption] : kCounters) MakeTextPanel(counters, name, caption, true);

  auto* splitter = new SplitterBar(Qt::Vertical, divide);
  splitter->setObjectName("SplitterIndexHor");
  // Dragging the bar acts on the list above it, not on the browser below.
  splitter->SetTarget(list);
  divide_layout->addWidget(splitter);
  // The browser comes back without a parent and gets one by being added to this layout.
  Fill(divide_layout, BuildTreeBrowser());
  return page;
}

// Called from BuildIndexPage. Besides the panel it returns, it sets lamp_tree_ and
// tree_view_header_, and it hands tree_files_ to the lower grid, so that model has to be made
// first.
QWidget* TQELMain::BuildTreeBrowser() {
  QFrame* browser = MakePanel(nullptr, "PanelTreeView");
  auto* layout = Row(browser);

  QFrame* folders = MakePanel(browser, "PanelFolderTreeView", true);
  Dock(layout, folders, 334);
  auto* folders_layout = Column(folders, 1);
  QFrame* title = MakePanel(folders, "PanelTitleTree");
  Dock(folders_layout, title, 24);
  auto* title_layout = Row(title);
  QLabel* tree_title = MakeTextPanel(title, "PanelDBTree", "Database Tree", false, Qt::AlignCenter);
  tree_title->installEventFilter(this);
  Fill(title_layout, tree_title);
  // The check box lies on the title label itself: the label gets a row of its own, with the box at
  // its left end beside the centred caption.
  Row(tree_title, 2)->addWidget(MakeCheck(tree_title, "CheckBoxTreeView", "On"), 0, Qt::AlignLeft);
  QFrame* lamp_panel = MakePanel(title, "Panel39");
  Dock(title_layout, lamp_panel, 50);
  lamp_tree_ = new Lamp(lamp_panel);
  lamp_tree_->setObjectName("ProgressBarTreeView");
  Column(lamp_panel, 5)->addWidget(lamp_tree_);

  auto* tree = new QTreeWidget(folders);
  tree->setObjectName("TreeViewDB");
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(true);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Fill(folders_layout, tree);

  auto* splitter = new SplitterBar(Qt::Horizontal, browser);
  splitter->setObjectName("SplitterTreeView");
  splitter->SetTarget(folders);
  layout->addWidget(splitter);

  QFrame* files = MakePanel(browser, "PanelFilesTreeView");
  Fill(layout, files);
  auto* grid = new QTreeView(files);
  grid->setObjectName("VSTreeView");
  // Marks column 1, "Name", as ascending. SetUpGrid only draws the mark; the rows keep the order
  // they have in the model.
  tree_view_header_ = SetUpGrid(grid, tree_files_, TreeViewColumns(), 1);
  Column(files)->addWidget(grid);
  return browser;
}

// Runs after BuildIndexPage, since it uses the two headers stored there and finds the other
// widgets by name.
void TQELMain::ConnectIndexPage() {
  Named("PanelDivideIndex")->installEventFilter(this);
  Named("PanelStatusIndex")->installEventFilter(this);

  // Each button's name is paired with its handler, so a new button needs an entry here as well as
  // in BuildIndexPage. The handlers take no argument; the checked flag of `clicked` is dropped.
  const std::pair<const char*, void (TQELMain::*)()> kButtons[] = {
      {"BitBtnNewDB", &TQELMain::BitBtnNewDBClick},       {"BitBtnEditDB", &TQELMain::BitBtnEditDBClick},
      {"BitBtnDeleteDB", &TQELMain::BitBtnDeleteDBClick}, {"BitBtnImportDB", &TQELMain::BitBtnImportDBClick},
      {"BitBtnExportDB", &TQELMain::BitBtnExportDBClick}, {"BitBtnIndexDB", &TQELMain::BitBtnIndexDBClick}};
  for (const auto& [name, handler] : kButtons)
    connect(Named<QPushButton>(name), &QPushButton::clicked, this, handler);

  // HeaderClick carries the mouse button too, so the handler also hears of clicks that are not
  // left clicks, which sectionClicked would not report.
  connect(index_db_header_, &GridHeader::HeaderClick, this, &TQELMain::VSTIndexDBHeaderClick);
  connect(Named<QTreeView>("VSTIndexDB"), &QTreeView::clicked, this, &TQELMain::VSTIndexDBNodeClick);
  connect(Named<QCheckBox>("CheckBoxTreeView"), &QCheckBox::toggled, this, &TQELMain::CheckBoxTreeViewChange);
  connect(Named<QTreeWidget>("TreeViewDB"), &QTreeWidget::itemSelectionChanged, this,
          &TQELMain::TreeViewDBSelectionChanged);
  connect(tree_view_header_, &GridHeader::HeaderClick, this, &TQELMain::VSTreeViewHeaderClick);
}

}  // namespace quelstor::gui
