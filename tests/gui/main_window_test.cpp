// The main window at work: start-up from an empty or a filled program folder, the
// re-fit rules, the page hints, header sorting, registry writes and the close query.
#include "main_window.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

#include "core/registry.h"
#include "dialogs/stop_notice.h"
#include "kit/grid_columns.h"
#include "kit/lamp.h"
#include "kit/refit.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/search_db_model.h"
#include "shell/boot.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

// Drives a real TQELMain through loading, resizing, page changes, header clicks, writing and
// closing. Every case that needs a window builds its own Home folder first and then the window on
// its folders, so no rows or flags pass from one case to the next, and the window is destroyed
// before the folder it works in. Controls are reached by object name through Child, while rows and
// run flags are read from the models and from Run(). No index or search is really run: cases set
// the flags by hand and watch how the window reacts.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void startUpFromEmptyFolderCreatesNothing();
  void loadingRegistryFillsBothGrids();
  void damagedRegistryLoadsWhatItCanAndSaysSoOnce();
  void refitArithmetic();
  void refitRulesMoveTheControls();
  void pageChangeSetsTheHint();
  void headerClickSortsTheRegistry();
  void headerClickDuringIndexingShowsTheNotice();
  void writeRebuildsTheSearchGrid();
  void failedWriteIsReported();
  void searchControlsBehave();
  void closeStopsRunningWorkThroughTheButtons();
  void lampsShowTheirState();
};

void MainWindowTest::startUpFromEmptyFolderCreatesNothing() {
  Home home;
  TQELMain w(home.Folders());
  QCOMPARE(LoadAtStartUp(w), std::vector<std::string>{});
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // The listing includes hidden entries, so a stray dot file would fail this too. It is taken
  // after the window is shown, which covers both loading and first display. The databases path
  // checked below is therefore only a name at this point, not a folder on disk.
  QCOMPARE(QDir(home.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList{});
  QCOMPARE(w.IndexDb()->rowCount(), 0);
  QCOMPARE(w.SearchDb()->rowCount(), 0);
  QCOMPARE(w.objectName(), "QELMain");
  QCOMPARE(w.windowTitle(), "QEL 2021");
  QCOMPARE(w.minimumSize(), QSize(740, 620));
  QCOMPARE(w.size(), QSize(994, 620));
  QCOMPARE(w.Folders().databases, home.dir.path().toStdString() + "/databases/");
  QCOMPARE(Child<QLabel>(w, "PanelHelpInfo")->text(), "Help");
  QCOMPARE(Child<QTabWidget>(w, "PageControl1")->currentIndex(), 0);

  // First values of the run state and the settings.
  QVERIFY(!w.Run().indexing && !w.Run().search && !w.Run().index_menu_dialog && !w.Run().registry_changed);
  QVERIFY(w.Run().scan_idle && !w.Run().timer_phase && w.Run().current_index_name.empty());
  QCOMPARE(w.Settings().CurrentLanguage, "Default");
  QCOMPARE(w.Settings().CurrentFontSize, "11");
  // Compared with the window's own font and not with a fixed name, because the default family
  // differs between machines.
  QCOMPARE(w.Settings().CurrentFontName, w.font().family().toStdString());
  QCOMPARE(w.TimerIndex()->interval(), 250);
  QVERIFY(!w.TimerIndex()->isActive());
  QCOMPARE(w.TimerScheduled()->interval(), 5000);
  QVERIFY(w.TimerScheduled()->isActive());
  QCOMPARE(Child<QDateEdit>(w, "DateTimePicker01")->date(), QDate::currentDate());
  QCOMPARE(Child<QDateEdit>(w, "DateTimePicker02")->date(), QDate::currentDate());

  // First view: the unused regions are hidden, the lists fill their pages.
  for (const char* name : {"PanelContent", "SplitterHorResult", "PanelPreviewMain", "SplitterIndexHor",
                           "PanelTreeView"})
    QVERIFY2(Child(w, name)->isHidden(), name);
  // isHidden() reports whether the widget itself was hidden. isVisible() would also be false for a
  // control whose page or parent is not on show, so it could not tell the two cases apart.
  QVERIFY2(!Child(w, "PanelButtonFiles")->isHidden(), "the results bar is shown unless Setup hides it");
  QCOMPARE(Child(w, "PanelOpcionSearch")->height(), 160);
  QVERIFY(!Child<QCheckBox>(w, "CheckBoxPreview")->isChecked());
  QVERIFY(!Child<QCheckBox>(w, "CheckBoxTreeView")->isChecked());
  QWidget* list = Child(w, "PanelListFiles");
  QVERIFY(list->height() > 240);
  // QRect::bottom() is top + height - 1, so the 1 is added back: a list at y 0 that is 300 high
  // has bottom 299 and ends at 300. Equality means no gap is left below the list.
  QCOMPARE(list->geometry().bottom() + 1, Child(w, "PanelResult")->height());
  QVERIFY(!w.ProgressBarSearch()->Working() && !w.ProgressBarIndex()->Working());
}

void MainWindowTest::loadingRegistryFillsBothGrids() {
  Home home("Databases.ini");
  TQELMain w(home.Folders());
  // Attached before the load, so that the signals sent while rows arrive are checked as well as
  // the final contents. A broken model contract then counts as a failure of this case.
  QAbstractItemModelTester tester(w.IndexDb(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  QCOMPARE(LoadAtStartUp(w), std::vector<std::string>{});
  QCOMPARE(w.IndexDb()->rowCount(), 2);
  QCOMPARE(w.IndexDb()->index(0, 3).data().toString(), "Photos 2019");
  QCOMPARE(w.IndexDb()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  QCOMPARE(w.IndexDb()->index(0, 2).data().toString(), "Queued");
  QCOMPARE(w.IndexDb()->index(1, 3).data().toString(), "Música");
  // Only the indexed database can be searched; it starts unticked with no status.
  QCOMPARE(w.SearchDb()->rowCount(), 1);
  // The two grids number their columns differently: the database name is column 3 in the index
  // grid and column 2 here.
  QCOMPARE(w.SearchDb()->index(0, 2).data().toString(), "Photos 2019");
  QCOMPARE(w.SearchDb()->index(0, 4).data().toString(), "abcdefghijklm");
  // The same database is ticked in the index grid above, so this shows that loading does not carry
  // an index tick over to the search grid.
  QCOMPARE(w.SearchDb()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // sizeHintForRow() returns -1 for a row that does not exist, so this check depends on the
  // database row loaded above.
  QCOMPARE(Child<QTreeView>(w, "VSTSearchDB")->sizeHintForRow(0), 21);
}

void MainWindowTest::damagedRegistryLoadsWhatItCanAndSaysSoOnce() {
  Home home("Damaged.ini");
  TQELMain w(home.Folders());
  const auto problems = LoadAtStartUp(w);
  QVERIFY(!problems.empty());
  // Problems and rows are expected together: a damaged registry is not rejected as a whole, and
  // the entries that can be read still reach the grid.
  QVERIFY(w.IndexDb()->rowCount() >= 1);
  w.show();
  ShowLoadProblems(w, problems);
  // findChildren looks only below the window, so the box must be parented to it. One box is
  // expected however many problems the list holds.
  auto boxes = w.findChildren<QMessageBox*>("RegistryProblems");
  QCOMPARE(boxes.size(), 1);
  QVERIFY(boxes.front()->isVisible());
  QVERIFY(!boxes.front()->isModal());  // the window stays usable
  QVERIFY(boxes.front()->text().contains("Databases.ini"));
  QVERIFY(!boxes.front()->informativeText().isEmpty());
}

// Checks the width and position sums as plain functions, without a window. The widths 700 and 644
// come back in refitRulesMoveTheControls, where real controls must land on the same numbers.
void MainWindowTest::refitArithmetic() {
  struct {
    int width;
    std::array<int, 4> widths;
    std::array<int, 4> lefts;
  } const index_cases[] = {
      {700, {140, 225, 160, 165}, {2, 144, 371, 533}},
      {960, {140, 420, 160, 230}, {2, 144, 566, 728}},
      {100, {140, 0, 160, 0}, {2, 144, 146, 308}},  // negatives are applied as 0
  };
  // Each left is the previous left plus its width plus the gap of 2: for 700 that is 2, 2+140+2 =
  // 144, 144+225+2 = 371 and 371+160+2 = 533. The first and third widths are fixed. Going from 700
  // to 960, the second takes 195 of the extra 260 and the fourth takes 65. At 100 the lefts still
  // add up by the same rule and run past the width.
  for (const auto& c : index_cases) {
    const auto spans = IndexCounterSpans(c.width, 2);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(spans[i].width, c.widths[i]);
      QCOMPARE(spans[i].left, c.lefts[i]);
    }
  }
  // Here w is 644 - 4 = 640, giving 640 / 8 = 80 for a button and 640 / 5 = 128 for a counter. The
  // last button takes what the other seven leave: 644 - 7 * 80 = 84.
  const ResultsBar bar = ResultsBarSpans(644, 0, 2);
  for (int i = 0; i < 8; ++i) {
    QCOMPARE(bar.buttons[i].width, i < 7 ? 80 : 84);
    QCOMPARE(bar.buttons[i].left, 80 * i);
  }
  // Listed one by one because the last value does not follow the step of 130 that the first four
  // keep.
  const int counter_lefts[] = {2, 132, 262, 392, 521};
  for (int i = 0; i < 5; ++i) {
    QCOMPARE(bar.counters[i].width, i < 4 ? 128 : 117);
    QCOMPARE(bar.counters[i].left, counter_lefts[i]);
  }
  const ResultsBar narrow = ResultsBarSpans(2, 0, 2);  // w = -2: b = c = 0
  // With b at 0 the seven first buttons take nothing, so the last one gets the whole width of 2.
  QCOMPARE(narrow.buttons[7].width, 2);
  QCOMPARE(narrow.counters[4].width, 0);
  // 900 - 90 - 18 = 792. The second call would give 100 - 90 - 18 = -8 and is held at 0.
  QCOMPARE(SearchComboWidth(900, 90), 792);
  QCOMPARE(SearchComboWidth(100, 90), 0);
}

void MainWindowTest::refitRulesMoveTheControls() {
  Home home;
  TQELMain w(home.Folders());
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // Rule 1 follows the window.
  QWidget* line = Child(w, "PanelMainSearch");
  QCOMPARE(Child(w, "ComboTypeYourSearch")->width(),
           line->width() - Child(w, "CheckTypeSearch")->width() - 18);

  // The page has to be in front before its panel is resized: Qt holds back the resize event of a
  // hidden widget until it is shown, and the counters would still have their old places when they
  // are compared.
  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
  Child(w, "PanelStatusIndex")->resize(700, 25);
  const char* index_counters[] = {"PanelIndexedDB", "PanelFileDB", "PanelTimeDB", "PanelDatabaseDB"};
  const int index_widths[] = {140, 225, 160, 165};
  for (int i = 0; i < 4; ++i) QCOMPARE(Child(w, index_counters[i])->width(), index_widths[i]);
  QCOMPARE(Child(w, "PanelDatabaseDB")->x(), 533);

  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(0);
  // The other page is in front again for the same reason. At 644 the last button starts at 7 * 80
  // = 560.
  Child(w, "PanelListFiles")->resize(644, 300);
  QCOMPARE(Child(w, "BitBtnMoveFiles")->width(), 80);
  QCOMPARE(Child(w, "BitBtnExportFiles")->width(), 84);
  QCOMPARE(Child(w, "BitBtnExportFiles")->x(), 560);
  QCOMPARE(Child(w, "PanelTimeFiles")->width(), 128);
  QCOMPARE(Child(w, "PanelProgressFiles")->width(), 117);
}

void MainWindowTest::pageChangeSetsTheHint() {
  Home home;
  TQELMain w(home.Folders());
  w.Texts().Set("vHlp0020", "Indexar");  // the hint is read from the current texts
  auto* pages = Child<QTabWidget>(w, "PageControl1");
  auto* hint = Child<QLabel>(w, "PanelHelpInfo");
  // The window starts on page 0, and selecting the current page again sends no signal. The order
  // 1, 2, 0 makes each step a real change, and the last one shows that page 0 has its own hint,
  // different from the "Help" shown at start-up.
  pages->setCurrentIndex(1);
  QCOMPARE(hint->text(), "Indexar");
  pages->setCurrentIndex(2);
  QCOMPARE(hint->text(), "Help of QEL");
  pages->setCurrentIndex(0);
  QCOMPARE(hint->text(), "Main Search Panel");
}

void MainWindowTest::headerClickSortsTheRegistry() {
  Home home;
  TQELMain w(home.Folders());
  std::vector<TDatabaseEntry> rows(3);
  const char* names[] = {"b", "a", "c"};
  // Chosen so that number order and text order differ: as numbers 9, 10, 100 give "abc", while as
  // text "10", "100", "9" would give "bca".
  const char* items[] = {"10", "9", "100"};
  for (int i = 0; i < 3; ++i) rows[i].NameDatabase = names[i], rows[i].TotalItems = items[i];
  w.IndexDb()->SetRows(rows);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
  QHeaderView* header = Child<QTreeView>(w, "VSTIndexDB")->header();
  // Clicks go to the viewport, which is the part of a header that receives the mouse. The point
  // lies 10 pixels inside the section, clear of the edge where a press would start a column
  // resize.
  auto click = [&](int column, Qt::MouseButton button) {
    QTest::mouseClick(header->viewport(), button, {},
                      QPoint(header->sectionViewportPosition(column) + 10, 12));
  };
  // Reads the model's own rows, not what the view shows, so a pass means that the registry rows
  // themselves were reordered.
  auto order = [&] {
    QString s;
    for (const auto& r : w.IndexDb()->Rows()) s += QString::fromStdString(r.NameDatabase);
    return s;
  };
  // The mark starts on column 2, so the first click on column 6 counts as a change of column and
  // sorts ascending; only the second click there flips the direction.
  QCOMPARE(header->sortIndicatorSection(), 2);
  click(6, Qt::LeftButton);  // Items, as numbers
  QCOMPARE(order(), "abc");
  QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
  click(6, Qt::LeftButton);
  QCOMPARE(order(), "cba");
  QCOMPARE(header->sortIndicatorSection(), 6);
  QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
  click(3, Qt::RightButton);  // only the left button sorts
  QCOMPARE(order(), "cba");
  QCOMPARE(header->sortIndicatorSection(), 6);
  click(3, Qt::LeftButton);  // another column starts ascending
  QCOMPARE(order(), "abc");
  QCOMPARE(header->sortIndicatorSection(), 3);
  QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
  click(0, Qt::LeftButton);  // the check column takes no click
  QCOMPARE(header->sortIndicatorSection(), 3);

  // A grid that does not sort on a click keeps its mark where its owner put it.
  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(0);
  QHeaderView* search_header = Child<QTreeView>(w, "VSTSearchDB")->header();
  QTest::mouseClick(search_header->viewport(), Qt::LeftButton, {},
                    QPoint(search_header->sectionViewportPosition(2) + 10, 12));
  QCOMPARE(search_header->sortIndicatorSection(), 1);
  QCOMPARE(search_header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void MainWindowTest::headerClickDuringIndexingShowsTheNotice() {
  Home home;
  TQELMain w(home.Folders());
  // Both notices get the window as parent, which deletes them, so the case must not do so itself.
  auto* stop_index = new TStopIndexMain(w.Texts(), &w);
  auto* stop_search = new TStopSearchMain(w.Texts(), &w);
  w.AttachStopNotices(stop_index, stop_search);
  QCOMPARE(stop_index->windowTitle(), "Stop Index");
  QCOMPARE(stop_index->PanelStop()->text(), "Please, Stop Index");
  QCOMPARE(stop_index->BitBtnOk()->text(), "Ok");
  QCOMPARE(stop_search->windowTitle(), "Stop Search");
  QCOMPARE(stop_search->PanelStop()->text(), "Please, Stop Search");
  QVERIFY(stop_search->isModal());
  // Queued before exec(), because exec() does not return until the dialog closes; the click is
  // delivered by the dialog's own event loop.
  QTimer::singleShot(0, stop_search->BitBtnOk(), &QPushButton::click);  // Ok closes the notice
  QCOMPARE(stop_search->exec(), int(QDialog::Accepted));
  std::vector<TDatabaseEntry> rows(2);
  // Put in the order b, a on purpose: an ascending sort by name would swap them, so finding "b"
  // still first proves that the click was refused.
  rows[0].NameDatabase = "b";
  rows[1].NameDatabase = "a";
  w.IndexDb()->SetRows(rows);
  w.Run().indexing = true;
  QString shown;
  // Armed before the click, since a modal notice holds up the call below until something closes
  // it.
  CloseNextModal(&shown);
  w.Index()->VSTIndexDBHeaderClick(3, Qt::LeftButton);
  QCOMPARE(shown, "StopIndexMain");
  QCOMPARE(w.IndexDb()->Rows()[0].NameDatabase, "b");
  // The sort column is unchanged as well, so the refusal comes before the click is recorded and
  // the next click starts from the old state.
  QCOMPARE(w.IndexDb()->SortColumn(), 2);
}

void MainWindowTest::writeRebuildsTheSearchGrid() {
  Home home("Databases.ini");
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.SearchDb()->SetChecked(0, true);
  // The second database was left out of the search grid when loaded. Giving it an item count makes
  // it searchable, which is why the grid grows from one row to two after the write.
  w.IndexDb()->UpdateRow(1, [](TDatabaseEntry& e) { e.TotalItems = "7"; });
  QVERIFY(w.WriteDataBases());
  QCOMPARE(w.SearchDb()->rowCount(), 2);
  // The rebuilt grid keeps the user's tick by RealName; the other row stays unticked.
  QVERIFY(w.SearchDb()->Rows()[0].Checked);
  QVERIFY(!w.SearchDb()->Rows()[1].Checked);
  QCOMPARE(w.SearchDb()->Rows()[1].Status, "");
  QFile file(home.dir.filePath("databases/Databases.ini"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  // The file must match the serialized rows byte for byte, including the count just changed.
  QCOMPARE(file.readAll().toStdString(), SerializeDataBases(w.IndexDb()->Rows()));
}

void MainWindowTest::failedWriteIsReported() {
  Home home;
  QFile blocker(home.dir.filePath("databases"));  // a file where the folder should be
  // Opening for writing is what creates the file. Its name takes the place of the folder, so no
  // registry can be written below it.
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TQELMain w(home.Folders());
  TDatabaseEntry e;
  e.NameDatabase = "x";
  // A count above zero lets the entry qualify for the search grid, which the last check relies on.
  e.TotalItems = "3";
  w.IndexDb()->SetRows({e});
  QString shown;
  CloseNextModal(&shown);
  QVERIFY(!w.WriteDataBases());
  QVERIFY2(shown.contains("databases/Databases.ini"), qPrintable(shown));
  QVERIFY2(shown.contains("Not a directory"), qPrintable(shown));
  // The search grid is rebuilt although the write failed, so it follows the rows in memory and not
  // the file on disk.
  QCOMPARE(w.SearchDb()->rowCount(), 1);
}

void MainWindowTest::searchControlsBehave() {
  Home home;
  TQELMain w(home.Folders());
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // Enter in the search box is a click on Search.
  QSignalSpy clicks(Child<QPushButton>(w, "BitBtnSearch"), &QPushButton::clicked);
  auto* search = Child<QComboBox>(w, "ComboTypeYourSearch");
  search->setFocus();
  QTest::keyClick(search, Qt::Key_A);
  QCOMPARE(clicks.count(), 0);
  QTest::keyClick(search, Qt::Key_Return);
  QCOMPARE(clicks.count(), 1);
  // An editable combo box by default adds the typed text to its list on Enter. The count staying
  // at 7 shows that this is switched off here.
  QCOMPARE(search->count(), 7);  // nothing typed becomes an item

  // The filter boxes switch their controls.
  QVERIFY(!Child(w, "DateTimePicker01")->isEnabled());
  Child<QCheckBox>(w, "CheckDate")->setChecked(true);
  QVERIFY(Child(w, "DateTimePicker01")->isEnabled() && Child(w, "DateTimePicker02")->isEnabled());
  Child<QCheckBox>(w, "CheckSize")->setChecked(true);
  auto* size = Child<QLineEdit>(w, "EditSize01");
  QVERIFY(size->isEnabled() && Child(w, "ComboSize02")->isEnabled());
  // Emptied first, because typed keys would join any text already there. The letter and the minus
  // sign are then refused key by key, leaving 123.
  size->clear();
  QTest::keyClicks(size, "1a2-3");
  QCOMPARE(size->text(), "123");

  // All / None / Invert act on the databases to search.
  std::vector<TSearchDatabaseRow> rows(2);
  w.SearchDb()->SetRows(rows);
  Child<QPushButton>(w, "BitBtnAllDB")->click();
  QVERIFY(w.SearchDb()->Rows()[0].Checked && w.SearchDb()->Rows()[1].Checked);
  // Leaves one row ticked and one not before inverting. With both alike, Invert could not be told
  // apart from All or None.
  w.SearchDb()->SetChecked(1, false);
  Child<QPushButton>(w, "BitBtnInverDB")->click();
  QVERIFY(!w.SearchDb()->Rows()[0].Checked && w.SearchDb()->Rows()[1].Checked);
  Child<QPushButton>(w, "BitBtnNoneDB")->click();
  QVERIFY(!w.SearchDb()->Rows()[1].Checked);
}

void MainWindowTest::closeStopsRunningWorkThroughTheButtons() {
  Home home;
  auto w = std::make_unique<TQELMain>(home.Folders());
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  QStringList clicked;
  // Stand-ins for the two runs' Stop paths: the index run stops at once, the search a little later.
  QObject::connect(Child<QPushButton>(*w, "BitBtnIndexDB"), &QPushButton::clicked, [&] {
    clicked << "index";
    w->Run().indexing = false;
  });
  QObject::connect(Child<QPushButton>(*w, "BitBtnSearch"), &QPushButton::clicked, [&] {
    // The flag is cleared from the event loop and not inside the click, so close() can only
    // succeed if it keeps handling events while it waits for the search to end.
    clicked << "search";
    // Bound to the window: a timer left over when the test ends dies with it instead of firing
    // into a window that is gone.
    QTimer::singleShot(0, w.get(), [&] { w->Run().search = false; });
  });
  w->Run().indexing = true;
  // close() returns true only when the close was accepted. The flag is already down when it
  // returns, so the window waited for the run to stop.
  QVERIFY(w->close());
  QCOMPARE(clicked, (QStringList{"index"}));
  QVERIFY(!w->Run().indexing);

  // Both running: the search runs inside the walk and the Index button refuses to act during a
  // search, so the search is stopped first.
  clicked.clear();
  // Closing only hid the window; the object lives on, so the same one is shown again with its
  // connections in place.
  w->show();
  w->Run().indexing = true;
  w->Run().search = true;
  QVERIFY(w->close());
  QCOMPARE(clicked, (QStringList{"search", "index"}));
  QVERIFY(!w->Run().indexing && !w->Run().search);

  clicked.clear();
  w->show();
  QVERIFY(w->close());  // nothing running: no click
  QVERIFY(clicked.isEmpty());
}

void MainWindowTest::lampsShowTheirState() {
  Home home;
  TQELMain w(home.Folders());
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  for (Lamp* lamp : {w.ProgressBarSearch(), w.ProgressBarIndex(), w.ProgressBarTreeView()}) {
    // grab() paints the lamp at once, so no wait for a repaint is needed after SetWorking. The
    // middle is worked out from the image size, not the widget size, because the two differ on a
    // scaled display.
    auto centre = [lamp] {
      const QImage image = lamp->grab().toImage();
      return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    // Colours are taken from the lamp's own palette, so the check holds under any desktop theme.
    // The last step makes sure that a lamp goes dark again and does not merely light up once.
    QCOMPARE(centre(), lamp->palette().color(QPalette::Light));
    lamp->SetWorking(true);
    QCOMPARE(centre(), lamp->palette().color(QPalette::Highlight));
    lamp->SetWorking(false);
    QCOMPARE(centre(), lamp->palette().color(QPalette::Light));
  }
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
