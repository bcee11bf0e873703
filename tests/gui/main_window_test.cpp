// The main window: its controls and grids, start-up from an empty or a filled program folder, the
// re-fit rules, the page hints, header sorting, registry writes and the close query.
#include "main_window.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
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

#include "boot.h"
#include "core/registry.h"
#include "grid_columns.h"
#include "index_db_model.h"
#include "lamp.h"
#include "refit.h"
#include "search_db_model.h"
#include "stop_notice.h"

using namespace quelstor;
using namespace quelstor::gui;

namespace {

// A program folder for one test, optionally holding a registry fixture as databases/Databases.ini.
struct Home {
  QTemporaryDir dir;
  explicit Home(const char* fixture = nullptr) {
    if (!fixture) return;
    QDir(dir.path()).mkdir("databases");
    QFile::copy(QString(QUELSTOR_FIXTURES) + "/registry/" + fixture, dir.filePath("databases/Databases.ini"));
  }
  AppFolders Folders() const { return AppFolders::FromProgramFolder(dir.path().toStdString()); }
};

template <class T = QWidget>
T* Child(const QWidget& w, const char* name) {
  return w.findChild<T*>(QString::fromLatin1(name));
}

// Closes the modal dialog that the next statement opens, remembering its text.
void CloseNextModal(QString* text) {
  QTimer::singleShot(0, [text] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      *text = box->text() + "\n" + box->informativeText();
    else
      *text = modal->objectName();
    modal->close();
  });
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void everyControlExistsWithItsKindAndDesignText();
  void gridsHaveTheirColumns_data();
  void gridsHaveTheirColumns();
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

void MainWindowTest::everyControlExistsWithItsKindAndDesignText() {
  Home home;
  TQELMain w(home.Folders());
  struct Control {
    const char* name;
    const char* kind;
    const char* text;  // design text, nullptr when the control has none to check
  };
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
       "You can add or modify the language of QEL. The language files are inside the folder \"Lang\". The "
       "files "
       "are Unicode UTF8 Text"},
  };
  for (const Control& c : controls) {
    const auto found = w.findChildren<QWidget*>(QString::fromLatin1(c.name));
    QVERIFY2(found.size() == 1, c.name);
    QWidget* widget = found.front();
    QVERIFY2(widget->inherits(c.kind), c.name);
    if (!c.text) continue;
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(widget))
      text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(widget))
      text = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(widget))
      text = e->text();
    else if (auto* cb = qobject_cast<QComboBox*>(widget))
      text = cb->currentText();
    QVERIFY2(text == QString::fromUtf8(c.text), c.name);
  }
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

void MainWindowTest::gridsHaveTheirColumns_data() {
  QTest::addColumn<QString>("grid");
  QTest::addColumn<QStringList>("headers");
  QTest::addColumn<QList<int>>("widths");
  QTest::addColumn<QList<int>>("hidden");
  QTest::newRow("VSTSelectFilesINFO")
      << "VSTSelectFilesINFO" << QStringList{"✓",
                                             "Name",
                                             "Folder",
                                             "Extension",
                                             "Size",
                                             "Modified",
                                             "Database",
                                             "Size (Hide)",
                                             "Extension (Hide)",
                                             "TypeFile (Hide)",
                                             "Modified(hide)"}
      << QList<int>{50, 150, 150, 100, 100, 150, 150, 50, 0, 0, 50} << QList<int>{7, 8, 9, 10};
  QTest::newRow("VSTSearchDB")
      << "VSTSearchDB"
      << QStringList{"✓", "Status", "Name", "Item", "NameRealHide", "ItemRealHide", "TypeStatus (Hide)"}
      << QList<int>{25, 70, 120, 95, 100, 100, 50} << QList<int>{4, 5, 6};
  QStringList index_headers{"✓",
                            "#",
                            "Status",
                            "Database",
                            "Included Folder",
                            "Excluded Folder",
                            "Items",
                            "Database Size",
                            "Time of Last Index",
                            "Last Update",
                            "Sheduled",
                            "Every (Hide)",
                            "TimeEvery (Hide)",
                            "StarDate (Hide)",
                            "StartTime (Hide)",
                            "RealName (Hide)",
                            "SizeBytes (Hide)",
                            "Included Folder (Hide)",
                            "Excluded Folder (Hide)",
                            "Last Update (Hide)",
                            "ID <Disk>",
                            "Items (Hide)",
                            "SheduledRun (Hide)",
                            "TypeStatus (Hide)",
                            "TypeSheduled (Hide)"};
  QList<int> index_widths{25, 25, 80, 150, 150, 150, 100, 100, 150, 150, 100, 50, 50,
                          50, 50, 50, 50,  50,  50,  50,  200, 50,  50,  50,  50};
  QTest::newRow("VSTIndexDB") << "VSTIndexDB" << index_headers << index_widths
                              << QList<int>{1, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24};
  QTest::newRow("VSTreeView") << "VSTreeView" << QStringList{"",
                                                             "Name",
                                                             "Folder",
                                                             "Extension",
                                                             "Size",
                                                             "Modified",
                                                             "Database",
                                                             "Size (Hide)",
                                                             "Extension (Hide)",
                                                             "TypeFile (Hide)",
                                                             "ModifiedHide"}
                              << QList<int>{25, 150, 150, 100, 100, 150, 150, 0, 0, 0, 50}
                              << QList<int>{7, 8, 9, 10};
}

void MainWindowTest::gridsHaveTheirColumns() {
  QFETCH(QString, grid);
  QFETCH(QStringList, headers);
  QFETCH(QList<int>, widths);
  QFETCH(QList<int>, hidden);
  Home home;
  TQELMain w(home.Folders());
  auto* view = w.findChild<QTreeView*>(grid);
  QVERIFY(view);
  QHeaderView* header = view->header();
  QCOMPARE(view->model()->columnCount(), headers.size());
  QVERIFY(!view->rootIsDecorated());
  QVERIFY(view->uniformRowHeights());
  QCOMPARE(header->height(), 24);
  QVERIFY(header->sectionsMovable());
  QVERIFY(header->isSortIndicatorShown());
  QCOMPARE(header->sectionResizeMode(0), QHeaderView::Fixed);
  for (int c = 0; c < headers.size(); ++c) {
    const QByteArray where = grid.toUtf8() + " column " + QByteArray::number(c);
    QVERIFY2(view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == headers[c], where);
    QVERIFY2(header->isSectionHidden(c) == hidden.contains(c), where);
    header->showSection(c);  // a hidden section keeps its width for when it is shown
    QVERIFY2(header->sectionSize(c) == widths[c], where);
  }
  // The "#" column of the registry never grows beyond 35.
  if (grid == "VSTIndexDB") {
    header->resizeSection(1, 80);
    QCOMPARE(header->sectionSize(1), 35);
  }
}

void MainWindowTest::startUpFromEmptyFolderCreatesNothing() {
  Home home;
  TQELMain w(home.Folders());
  QCOMPARE(LoadAtStartUp(w), std::vector<std::string>{});
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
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
  QCOMPARE(w.Settings().CurrentFontName, w.font().family().toStdString());
  QCOMPARE(w.TimerIndex()->interval(), 250);
  QVERIFY(!w.TimerIndex()->isActive());
  QCOMPARE(w.TimerScheduled()->interval(), 5000);
  QVERIFY(w.TimerScheduled()->isActive());
  QCOMPARE(Child<QDateEdit>(w, "DateTimePicker01")->date(), QDate::currentDate());
  QCOMPARE(Child<QDateEdit>(w, "DateTimePicker02")->date(), QDate::currentDate());

  // First view: the unused regions are hidden, the lists fill their pages.
  for (const char* name : {"PanelContent", "PanelButtonFiles", "SplitterHorResult", "PanelPreviewMain",
                           "SplitterIndexHor", "PanelTreeView"})
    QVERIFY2(Child(w, name)->isHidden(), name);
  QCOMPARE(Child(w, "PanelOpcionSearch")->height(), 160);
  QVERIFY(!Child<QCheckBox>(w, "CheckBoxPreview")->isChecked());
  QVERIFY(!Child<QCheckBox>(w, "CheckBoxTreeView")->isChecked());
  QWidget* list = Child(w, "PanelListFiles");
  QVERIFY(list->height() > 240);
  QCOMPARE(list->geometry().bottom() + 1, Child(w, "PanelResult")->height());
  QVERIFY(!w.ProgressBarSearch()->Working() && !w.ProgressBarIndex()->Working());
}

void MainWindowTest::loadingRegistryFillsBothGrids() {
  Home home("Databases.ini");
  TQELMain w(home.Folders());
  QAbstractItemModelTester tester(w.IndexDb(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  QCOMPARE(LoadAtStartUp(w), std::vector<std::string>{});
  QCOMPARE(w.IndexDb()->rowCount(), 2);
  QCOMPARE(w.IndexDb()->index(0, 3).data().toString(), "Photos 2019");
  QCOMPARE(w.IndexDb()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  QCOMPARE(w.IndexDb()->index(0, 2).data().toString(), "Queued");
  QCOMPARE(w.IndexDb()->index(1, 3).data().toString(), "Música");
  // Only the indexed database can be searched; it starts unticked with no status.
  QCOMPARE(w.SearchDb()->rowCount(), 1);
  QCOMPARE(w.SearchDb()->index(0, 2).data().toString(), "Photos 2019");
  QCOMPARE(w.SearchDb()->index(0, 4).data().toString(), "abcdefghijklm");
  QCOMPARE(w.SearchDb()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QCOMPARE(Child<QTreeView>(w, "VSTSearchDB")->sizeHintForRow(0), 21);
}

void MainWindowTest::damagedRegistryLoadsWhatItCanAndSaysSoOnce() {
  Home home("Damaged.ini");
  TQELMain w(home.Folders());
  const auto problems = LoadAtStartUp(w);
  QVERIFY(!problems.empty());
  QVERIFY(w.IndexDb()->rowCount() >= 1);
  w.show();
  ShowLoadProblems(w, problems);
  auto boxes = w.findChildren<QMessageBox*>("RegistryProblems");
  QCOMPARE(boxes.size(), 1);
  QVERIFY(boxes.front()->isVisible());
  QVERIFY(!boxes.front()->isModal());  // the window stays usable
  QVERIFY(boxes.front()->text().contains("Databases.ini"));
  QVERIFY(!boxes.front()->informativeText().isEmpty());
}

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
  for (const auto& c : index_cases) {
    const auto spans = IndexCounterSpans(c.width, 2);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(spans[i].width, c.widths[i]);
      QCOMPARE(spans[i].left, c.lefts[i]);
    }
  }
  const ResultsBar bar = ResultsBarSpans(644, 0, 2);
  for (int i = 0; i < 8; ++i) {
    QCOMPARE(bar.buttons[i].width, i < 7 ? 80 : 84);
    QCOMPARE(bar.buttons[i].left, 80 * i);
  }
  const int counter_lefts[] = {2, 132, 262, 392, 521};
  for (int i = 0; i < 5; ++i) {
    QCOMPARE(bar.counters[i].width, i < 4 ? 128 : 117);
    QCOMPARE(bar.counters[i].left, counter_lefts[i]);
  }
  const ResultsBar narrow = ResultsBarSpans(2, 0, 2);  // w = -2: b = c = 0
  QCOMPARE(narrow.buttons[7].width, 2);
  QCOMPARE(narrow.counters[4].width, 0);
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

  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
  Child(w, "PanelStatusIndex")->resize(700, 25);
  const char* index_counters[] = {"PanelIndexedDB", "PanelFileDB", "PanelTimeDB", "PanelDatabaseDB"};
  const int index_widths[] = {140, 225, 160, 165};
  for (int i = 0; i < 4; ++i) QCOMPARE(Child(w, index_counters[i])->width(), index_widths[i]);
  QCOMPARE(Child(w, "PanelDatabaseDB")->x(), 533);

  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(0);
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
  const char* items[] = {"10", "9", "100"};
  for (int i = 0; i < 3; ++i) rows[i].NameDatabase = names[i], rows[i].TotalItems = items[i];
  w.IndexDb()->SetRows(rows);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
  QHeaderView* header = Child<QTreeView>(w, "VSTIndexDB")->header();
  auto click = [&](int column, Qt::MouseButton button) {
    QTest::mouseClick(header->viewport(), button, {},
                      QPoint(header->sectionViewportPosition(column) + 10, 12));
  };
  auto order = [&] {
    QString s;
    for (const auto& r : w.IndexDb()->Rows()) s += QString::fromStdString(r.NameDatabase);
    return s;
  };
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
}

void MainWindowTest::headerClickDuringIndexingShowsTheNotice() {
  Home home;
  TQELMain w(home.Folders());
  auto* stop_index = new TStopIndexMain(w.Texts(), &w);
  w.AttachStopNotices(stop_index, new TStopSearchMain(w.Texts(), &w));
  QCOMPARE(stop_index->windowTitle(), "Stop Index");
  QCOMPARE(stop_index->PanelStop()->text(), "Please, Stop Index");
  QCOMPARE(stop_index->BitBtnOk()->text(), "Ok");
  std::vector<TDatabaseEntry> rows(2);
  rows[0].NameDatabase = "b";
  rows[1].NameDatabase = "a";
  w.IndexDb()->SetRows(rows);
  w.Run().indexing = true;
  QString shown;
  CloseNextModal(&shown);
  w.VSTIndexDBHeaderClick(3, Qt::LeftButton);
  QCOMPARE(shown, "StopIndexMain");
  QCOMPARE(w.IndexDb()->Rows()[0].NameDatabase, "b");
  QCOMPARE(w.IndexDb()->SortColumn(), 2);
}

void MainWindowTest::writeRebuildsTheSearchGrid() {
  Home home("Databases.ini");
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.SearchDb()->SetChecked(0, true);
  w.IndexDb()->UpdateRow(1, [](TDatabaseEntry& e) { e.TotalItems = "7"; });
  QVERIFY(w.WriteDataBases());
  QCOMPARE(w.SearchDb()->rowCount(), 2);
  for (const auto& r : w.SearchDb()->Rows()) {
    QVERIFY(!r.Checked);
    QCOMPARE(r.Status, "");
  }
  QFile file(home.dir.filePath("databases/Databases.ini"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll().toStdString(), SerializeDataBases(w.IndexDb()->Rows()));
}

void MainWindowTest::failedWriteIsReported() {
  Home home;
  QFile blocker(home.dir.filePath("databases"));  // a file where the folder should be
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TQELMain w(home.Folders());
  TDatabaseEntry e;
  e.NameDatabase = "x";
  e.TotalItems = "3";
  w.IndexDb()->SetRows({e});
  QString shown;
  CloseNextModal(&shown);
  QVERIFY(!w.WriteDataBases());
  QVERIFY2(shown.contains("databases/Databases.ini"), qPrintable(shown));
  QVERIFY2(shown.contains("Not a directory"), qPrintable(shown));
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
  QCOMPARE(search->count(), 7);  // nothing typed becomes an item

  // The filter boxes switch their controls.
  QVERIFY(!Child(w, "DateTimePicker01")->isEnabled());
  Child<QCheckBox>(w, "CheckDate")->setChecked(true);
  QVERIFY(Child(w, "DateTimePicker01")->isEnabled() && Child(w, "DateTimePicker02")->isEnabled());
  Child<QCheckBox>(w, "CheckSize")->setChecked(true);
  auto* size = Child<QLineEdit>(w, "EditSize01");
  QVERIFY(size->isEnabled() && Child(w, "ComboSize02")->isEnabled());
  size->clear();
  QTest::keyClicks(size, "1a2-3");
  QCOMPARE(size->text(), "123");

  // All / None / Invert act on the databases to search.
  std::vector<TSearchDatabaseRow> rows(2);
  w.SearchDb()->SetRows(rows);
  Child<QPushButton>(w, "BitBtnAllDB")->click();
  QVERIFY(w.SearchDb()->Rows()[0].Checked && w.SearchDb()->Rows()[1].Checked);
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
    clicked << "search";
    QTimer::singleShot(100, [&] { w->Run().search = false; });
  });
  w->Run().indexing = true;
  w->Run().search = true;
  QVERIFY(w->close());
  QCOMPARE(clicked, (QStringList{"index", "search"}));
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
    auto centre = [lamp] {
      const QImage image = lamp->grab().toImage();
      return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    QCOMPARE(centre(), lamp->palette().color(QPalette::Light));
    lamp->SetWorking(true);
    QCOMPARE(centre(), lamp->palette().color(QPalette::Highlight));
    lamp->SetWorking(false);
    QCOMPARE(centre(), lamp->palette().color(QPalette::Light));
  }
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
