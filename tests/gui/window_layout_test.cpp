// The main window's static layout: every control by name, kind and built-in text, and the columns of
// the four grids.
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <span>

#include "kit/elided_label.h"
#include "kit/grid_columns.h"
#include "main_window.h"
#include "pages/found_file_model.h"
#include "search/results_list.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

// Each slot that needs a window builds one over its own temporary home and loads no settings, so
// the texts and widths it reads are the built-in ones. The column tables are checked on their own
// first, then against the grids made from them, and the last two slots show the window because
// they depend on its real layout.
class WindowLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  void everyControlExistsWithItsKindAndBuiltInText();
  void columnTablesKeepTheirIndexes();
  void gridsHaveTheirColumns_data();
  void gridsHaveTheirColumns();
  void searchDbShowsItsItemsInTheFirstLayout();
  void cutHeadersAndCellsEndInAnEllipsisWithTheWholeTextAsTooltip();
};

void WindowLayoutTest::everyControlExistsWithItsKindAndBuiltInText() {
  Home home;
  TQELMain w(home.Folders());
  struct Control {
    const char* name;
    // A class name as QObject::inherits takes it, so a subclass passes as well: an entry of kind
    // "QFrame" would also accept a QLabel. Classes in a namespace need their full name, as in
    // "quelstor::gui::Lamp".
    const char* kind;
    const char* text;  // built-in text, nullptr when the control has none to check
  };
  // The texts are compared exactly, with the blanks some of them have at either end, as in "
  // Progress: ". A control that is renamed, or whose built-in text changes, has to be changed here
  // too.
  const Control controls[] = {
      {"PanelStatusHelp", "QFrame", nullptr},
      {"PanelHelpInfo", "QLabel", "Help"},
      {"Panel38", "QFrame", nullptr},
      {"Panel37", "QFrame", nullptr},
      {"ProgressBarSearch", "quelstor::gui::Lamp", nullptr},
      {"ProgressBarIndex", "quelstor::gui::Lamp", nullptr},
      {"StaticTextSetup", "QLabel", "Setup"},
      {"StaticTextAbout", "QLabel", "About"},
      {"PanelMain", "QFrame", nullptr},
      {"PageControl1", "QTabWidget", nullptr},
      {"SearchTabMain", "QWidget", nullptr},
      {"IndexTabMain", "QWidget", nullptr},
      {"HelpTabMain", "QWidget", nullptr},
      // Search page
      {"PanelSearch000", "QFrame", nullptr},
      {"PanelDivideSearch", "QFrame", nullptr},
      {"PanelMainSearch", "QFrame", nullptr},
      {"ComboTypeYourSearch", "QComboBox", "Type Your Search"},
      {"CheckTypeSearch", "QCheckBox", "Sensitive"},
      {"PanelSearch", "QFrame", nullptr},
      {"PanelOpcionSearch", "QFrame", nullptr},
      {"PanelButtonSearch", "QFrame", nullptr},
      {"BitBtnSearch", "QPushButton", "Search"},
      {"PanelTypeSearch", "QFrame", nullptr},
      {"CheckDate", "QCheckBox", "Date Select"},
      {"DateTimePicker01", "QDateEdit", nullptr},
      {"DateTimePicker02", "QDateEdit", nullptr},
      {"CheckSize", "QCheckBox", "Size Select"},
      {"EditSize01", "QLineEdit", "0"},
      {"EditSize02", "QLineEdit", "0"},
      {"ComboSize01", "QComboBox", "KB"},
      {"ComboSize02", "QComboBox", "KB"},
      {"PanelContent", "QFrame", nullptr},
      {"CheckText", "QCheckBox", "Content"},
      {"ComboTypeYourContent", "QComboBox", "Type Your Content"},
      {"CheckWhole", "QCheckBox", "Whole Words Only"},
      {"CheckCase", "QCheckBox", "Case Sensitive"},
      {"PanelSeleccion", "QFrame", nullptr},
      {"PanelWinMacLinux", "QLabel", "Select Database to Search"},
      {"VSTSearchDB", "QTreeView", nullptr},
      {"PanelSelectSButtonDB", "QFrame", nullptr},
      {"BitBtnAllDB", "QPushButton", "All"},
      {"BitBtnNoneDB", "QPushButton", "None"},
      {"BitBtnInverDB", "QPushButton", "Invert"},
      {"PanelSplitSearch", "QFrame", nullptr},
      {"PanelResult", "QFrame", nullptr},
      {"PanelButtonFiles", "QFrame", nullptr},
      {"BitBtnAllFiles", "QPushButton", "All"},
      {"BitBtnNoneFiles", "QPushButton", "None"},
      {"BitBtnOpenFiles", "QPushButton", "Open"},
      {"BitBtnClipboardFiles", "QPushButton", "Clipboard"},
      {"BitBtnCopyFiles", "QPushButton", "Copy"},
      {"BitBtnMoveFiles", "QPushButton", "Move"},
      {"BitBtnDeleteFiles", "QPushButton", "Delete"},
      {"BitBtnExportFiles", "QPushButton", "Export"},
      {"PanelListFiles", "QFrame", nullptr},
      {"PanelListViewFilesFound", "QFrame", nullptr},
      {"VSTSelectFilesINFO", "QTreeView", nullptr},
      {"PanelStatusFiles", "QFrame", nullptr},
      {"PanelFoundFiles", "QLabel", " Found:"},
      {"PanelSelectedFiles", "QLabel", " Selected:"},
      {"PanelSizeFiles", "QLabel", " Size:"},
      {"PanelTimeFiles", "QLabel", " Time:"},
      {"PanelProgressFiles", "QLabel", " Progress: "},
      {"SplitterHorResult", "QFrame", nullptr},
      {"PanelPreviewMain", "QFrame", nullptr},
      {"PanelPreview", "QLabel", "Preview"},
      {"CheckBoxPreview", "QCheckBox", "On"},
      {"ComboEncode", "QComboBox", "Encode"},
      {"PanelCortina", "QFrame", nullptr},
      {"ViewerTXT", "QPlainTextEdit", nullptr},
      {"ViewerGraphics", "QLabel", nullptr},
      // Index Menu page
      {"PanelIndex000", "QFrame", nullptr},
      {"PanelDivideIndex", "QFrame", nullptr},
      {"PanelButtonIndex", "QFrame", nullptr},
      {"BitBtnNewDB", "QPushButton", "New"},
      {"BitBtnEditDB", "QPushButton", "Edit"},
      {"BitBtnDeleteDB", "QPushButton", "Delete"},
      {"BitBtnImportDB", "QPushButton", "Import"},
      {"BitBtnExportDB", "QPushButton", "Export"},
      {"BitBtnIndexDB", "QPushButton", "Index"},
      {"PanelIndexListView", "QFrame", nullptr},
      {"VSTIndexDB", "QTreeView", nullptr},
      {"PanelStatusIndex", "QFrame", nullptr},
      {"PanelIndexedDB", "QLabel", " Indexed:"},
      {"PanelFileDB", "QLabel", " Item: "},
      {"PanelTimeDB", "QLabel", " Time:"},
      {"PanelDatabaseDB", "QLabel", " Database:"},
      {"SplitterIndexHor", "QFrame", nullptr},
      {"PanelTreeView", "QFrame", nullptr},
      {"PanelFolderTreeView", "QFrame", nullptr},
      {"PanelTitleTree", "QFrame", nullptr},
      {"PanelDBTree", "QLabel", "Database Tree"},
      {"CheckBoxTreeView", "QCheckBox", "On"},
      {"Panel39", "QFrame", nullptr},
      {"ProgressBarTreeView", "quelstor::gui::Lamp", nullptr},
      {"TreeViewDB", "QTreeWidget", nullptr},
      {"SplitterTreeView", "QFrame", nullptr},
      {"PanelFilesTreeView", "QFrame", nullptr},
      {"VSTreeView", "QTreeView", nullptr},
      // Help page
      {"PageControlHelp", "QTabWidget", nullptr},
      {"TabSheetOperator", "QWidget", nullptr},
      {"TabSheetSearch", "QWidget", nullptr},
      {"PanelTextUnicode", "QLabel",
       "You can add or modify the language of QEL. The language files are inside the folder \"lang\". The "
       "files "
       "are Unicode UTF8 Text"},
  };
  for (const Control& c : controls) {
    // Asking for all children of that name catches a duplicate as well as a missing control;
    // findChild would return the first of two and hide the second.
    const auto found = w.findChildren<QWidget*>(QString::fromLatin1(c.name));
    QVERIFY2(found.size() == 1, c.name);
    QWidget* widget = found.front();
    QVERIFY2(widget->inherits(c.kind), c.name);
    if (!c.text) continue;
    // Each class keeps its text in a different property. QAbstractButton covers both push buttons
    // and check boxes. A control of another class would leave the text empty, so giving it a
    // built-in text in the table needs a new branch here.
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(widget))
      text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(widget))
      text = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(widget))
      text = e->text();
    else if (auto* cb = qobject_cast<QComboBox*>(widget))
      text = cb->currentText();
    // The control's name is the failure message, since one statement serves the whole table and
    // its position alone would not tell which control failed.
    QVERIFY2(text == QString::fromUtf8(c.text), c.name);
  }
  // From here on come the facts the table has no place for: the number of entries in the lists,
  // one entry by its position, and the captions of two tabs.
  QCOMPARE(Child<QComboBox>(w, "ComboTypeYourSearch")->count(), 7);
  QCOMPARE(Child<QComboBox>(w, "ComboTypeYourSearch")->itemText(3),
           "*.exe <Windows> // *.jpg <Document> // *.dll");
  QCOMPARE(Child<QComboBox>(w, "ComboTypeYourSearch")->maxVisibleItems(), 16);
  QCOMPARE(Child<QComboBox>(w, "ComboTypeYourContent")->count(), 8);
  QCOMPARE(Child<QComboBox>(w, "ComboSize01")->count(), 5);
  QCOMPARE(Child<QComboBox>(w, "ComboEncode")->count(), 27);
  QCOMPARE(Child<QTabWidget>(w, "PageControl1")->tabText(1), "Index Menu");
  QCOMPARE(Child<QTabWidget>(w, "PageControlHelp")->tabText(1), "Search Files");
}

namespace {

// The grids of the main window with the tables they are built from.
struct GridTable {
  // Serves twice: as the object name by which the test finds the view, and as the name of the data
  // row in the test's output.
  const char* grid;
  // A function instead of the span itself, so kGrids can be constexpr and the columns are fetched
  // only when a test calls it.
  std::span<const GridColumn> (*columns)();
};
constexpr GridTable kGrids[] = {{"VSTSelectFilesINFO", SelectFilesColumns},
                                {"VSTSearchDB", SearchDbColumns},
                                {"VSTIndexDB", IndexDbColumns},
                                {"VSTreeView", TreeViewColumns}};

}  // namespace

// The settings file stores column widths and positions by column index: the tables keep their
// length and their hidden columns.
void WindowLayoutTest::columnTablesKeepTheirIndexes() {
  // The expected shapes are written out by hand, so that a column added, removed or hidden in a
  // table fails here. The registry's grid, for example, has 25 columns of which 14 are hidden,
  // leaving 11 on view.
  const struct {
    std::span<const GridColumn> columns;
    int count;
    QList<int> hidden;
  } kShapes[] = {{SelectFilesColumns(), 11, {7, 8, 9, 10}},
                 {SearchDbColumns(), 7, {4, 5, 6}},
                 {IndexDbColumns(), 25, {1, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24}},
                 {TreeViewColumns(), 11, {7, 8, 9, 10}}};
  for (const auto& shape : kShapes) {
    // Has to come before the loop: QCOMPARE leaves the function on a mismatch, so the loop below
    // cannot index past the end of a table that is too short.
    QCOMPARE(static_cast<int>(shape.columns.size()), shape.count);
    // Collected in ascending order, which is why the expected lists have to be ascending too.
    QList<int> hidden;
    for (int c = 0; c < shape.count; ++c)
      if (!shape.columns[c].shown) hidden << c;
    QCOMPARE(hidden, shape.hidden);
  }
}

void WindowLayoutTest::gridsHaveTheirColumns_data() {
  // Qt Test calls this function first and then runs gridsHaveTheirColumns once for each row. Only
  // the index into kGrids is passed, as an int needs no registration as a meta type.
  QTest::addColumn<int>("table");
  for (int t = 0; t < static_cast<int>(std::size(kGrids)); ++t) QTest::newRow(kGrids[t].grid) << t;
}

// Each grid is built from its table: captions, widths, hidden columns and upper bounds.
void WindowLayoutTest::gridsHaveTheirColumns() {
  // The name has to match the column added in the data function, and so does the type.
  QFETCH(int, table);
  const QString grid = QString::fromLatin1(kGrids[table].grid);
  const std::span<const GridColumn> columns = kGrids[table].columns();
  Home home;
  TQELMain w(home.Folders());
  auto* view = w.findChild<QTreeView*>(grid);
  QVERIFY(view);
  QHeaderView* header = view->header();
  QCOMPARE(view->model()->columnCount(), static_cast<int>(columns.size()));
  QVERIFY(!view->rootIsDecorated());
  QVERIFY(view->uniformRowHeights());
  QCOMPARE(header->height(), 24);
  QVERIFY(header->sectionsMovable());
  QVERIFY(header->isSortIndicatorShown());
  // Fixed keeps the user from dragging a section wider, but resizeSection still works from code,
  // and the upper bound is tested that way below.
  QCOMPARE(header->sectionResizeMode(0), QHeaderView::Fixed);
  // The search grid shows only a search's words (Queued, Searching, Stopped, Finish); the registry's
  // grids every status word.
  const bool search_words = grid == "VSTSearchDB";
  // The width in pixels of the longest status word in the view's own font. It is measured, not
  // written down, because it depends on the platform's font.
  int fits = 0;
  for (const char* word : {"Queued", "Searching", "Stopped", "Finish"})
    fits = std::max(fits, view->fontMetrics().horizontalAdvance(word));
  // The other grids also show error words, so their Status column is measured against this longer
  // one instead.
  if (!search_words) fits = view->fontMetrics().horizontalAdvance("Error: Path not Found");
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const GridColumn& column = columns[c];
    const QString caption = QString::fromUtf8(column.header);
    // Names the grid and the column in each failure message, for example "VSTIndexDB column 2".
    const QByteArray where = grid.toUtf8() + " column " + QByteArray::number(c);
    QVERIFY2(view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == caption, where);
    QVERIFY2(header->isSectionHidden(c) == !column.shown, where);
    // sectionSize gives 0 for a hidden section, so each one is shown before its width is read.
    // This has to follow the check of isSectionHidden, whose answer it changes.
    header->showSection(c);  // a hidden section keeps its width for when it is shown
    // The Status column is at least its table width and wide enough for the longest status word.
    QVERIFY2(caption == "Status" ? header->sectionSize(c) >= std::max(column.width, fits)
                                 : header->sectionSize(c) == column.width,
             where);
    // A column with an upper bound ("#" of the registry) snaps back when made wider.
    if (column.max_width > 0) {
      // Only a positive max_width is a bound. The section is made 45 pixels too wide and must be
      // back at the bound when resizeSection returns, as no event loop turns before the next
      // check.
      header->resizeSection(c, column.max_width + 45);
      QVERIFY2(header->sectionSize(c) == column.max_width, where);
    }
  }
}

// In the window's first size the search grid's visible columns fit its panel, room for a vertical
// scroll bar included: the item counts are not pushed off behind a horizontal one.
void WindowLayoutTest::searchDbShowsItsItemsInTheFirstLayout() {
  Home home;
  TQELMain w(home.Folders());
  w.resize(994, 620);
  w.show();
  // The widths read below are those of the real layout only once the window is on the screen.
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  auto* view = Child<QTreeView>(w, "VSTSearchDB");
  QHeaderView* header = view->header();
  // The scroll bar's width is taken off even if no bar is shown, since two or three rows may need
  // none while a longer list does.
  const int room = view->viewport()->width() - view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The right edge of column 3 in viewport coordinates: a section that starts at 180 and is 70
  // wide ends at 250. The columns after it, 4 to 6, are hidden, so nothing visible lies further
  // right.
  const int item_end = header->sectionViewportPosition(3) + header->sectionSize(3);
  QVERIFY2(item_end <= room, qPrintable(QString("Item ends at %1 of %2").arg(item_end).arg(room)));
  // Keeps the check above from being met by merely shrinking the column: a count of seven digits
  // with its separators still has to fit.
  QVERIFY(header->sectionSize(3) >= view->fontMetrics().horizontalAdvance("1,234,567"));
}

// A header or a cell too narrow for its text shows it cut with "…" and gives the whole text as its
// tooltip; once wide enough, no tooltip repeats it. The Help tables' cells do the same.
void WindowLayoutTest::cutHeadersAndCellsEndInAnEllipsisWithTheWholeTextAsTooltip() {
  Home home;
  TQELMain w(home.Folders());
  w.resize(994, 620);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  TFoundFile hit = MakeFoundFile("a rather long file name for a narrow column.txt", "/data/", 'a', "10",
                                 "1600000000", "Disk", w.Words());
  w.SelectFiles()->BeginUpdate();
  w.SelectFiles()->AppendRows({hit});
  w.SelectFiles()->EndUpdate();
  auto* view = Child<QTreeView>(w, "VSTSelectFilesINFO");
  // The tooltip and the shown caption of a section are functions of GridHeader, not of
  // QHeaderView. The cast gives null for any other header, and the next line stops the test before
  // it is used.
  auto* header = qobject_cast<GridHeader*>(view->header());
  QVERIFY(header);
  QCOMPARE(header->textElideMode(), Qt::ElideRight);
  // Taken after the row is in the model; an index asked for while the model was empty would be
  // invalid.
  const QModelIndex name = w.SelectFiles()->index(0, 1);
  struct Case {
    int width;
    bool cut;
  };
  // At 40 pixels both the caption "Name" and the long file name are cut, at 600 both fit. The
  // narrow case comes first, so the second also shows that the tooltips go away again when the
  // column is widened.
  for (const Case c : {Case{40, true}, Case{600, false}}) {
    header->resizeSection(1, c.width);
    // Lets events posted by the resize be handled before the tooltips and the caption are read.
    QCoreApplication::processEvents();
    QCOMPARE(CellToolTip(*view, name), c.cut ? QString::fromStdString(hit.Name) : QString());
    QCOMPARE(header->SectionToolTip(1), c.cut ? QString("Name") : QString());
    // U+2026 is the single ellipsis character, not three dots. Looking for it at the end also
    // fails a caption that is cut in the middle.
    QCOMPARE(header->ShownCaption(1).endsWith(QChar(0x2026)), c.cut);  // painted cut at its end
    if (!c.cut) QCOMPARE(header->ShownCaption(1), "Name");
  }
  // A tooltip that says more than the cell is kept however wide the cell is.
  QCOMPARE(CellToolTip(*view, w.SelectFiles()->index(0, 2)).isEmpty(),
           w.SelectFiles()->data(w.SelectFiles()->index(0, 2), Qt::ToolTipRole).toString() ==
               w.SelectFiles()->data(w.SelectFiles()->index(0, 2), Qt::DisplayRole).toString());

  // Searches the whole window, whichever page a label is on. One label is enough, as they share
  // the class under test, but there has to be one.
  const QList<ElidedLabel*> cells = w.findChildren<ElidedLabel*>();
  QVERIFY(!cells.isEmpty());
  ElidedLabel* cell = cells.front();
  const QString whole = cell->text();
  // Half the width of the text in the label's own font cannot hold it, whatever the platform's
  // font: a text of 200 pixels gets 100.
  cell->setFixedWidth(cell->fontMetrics().horizontalAdvance(whole) / 2);
  QVERIFY(!cell->Fits());
  QVERIFY(cell->ShownText().endsWith(QChar(0x2026)));
  // Cutting changes only what is shown. text() still returns the whole text, so code that reads
  // the label does not depend on its width.
  QCOMPARE(cell->text(), whole);
  // The 40 pixels beyond the text leave room for margins, so the label fits for certain and the
  // ellipsis has to be gone.
  cell->setFixedWidth(cell->fontMetrics().horizontalAdvance(whole) + 40);
  QVERIFY(cell->Fits());
  QCOMPARE(cell->ShownText(), whole);
}

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
