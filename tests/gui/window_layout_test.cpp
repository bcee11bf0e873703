// The main window's static layout: every control by name, kind and design text, and the columns of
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

#include "main_window.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

class WindowLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  void everyControlExistsWithItsKindAndDesignText();
  void gridsHaveTheirColumns_data();
  void gridsHaveTheirColumns();
};

void WindowLayoutTest::everyControlExistsWithItsKindAndDesignText() {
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
       "You can add or modify the language of QEL. The language files are inside the folder \"lang\". The "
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

void WindowLayoutTest::gridsHaveTheirColumns_data() {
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

void WindowLayoutTest::gridsHaveTheirColumns() {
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
    // The Status column is at least its design width and wide enough for the longest status word.
    const bool status = headers[c] == "Status";
    const int fits = view->fontMetrics().horizontalAdvance("Error: Path not Found");
    QVERIFY2(
        status ? header->sectionSize(c) >= std::max(widths[c], fits) : header->sectionSize(c) == widths[c],
        where);
  }
  // The "#" column of the registry never grows beyond 35.
  if (grid == "VSTIndexDB") {
    header->resizeSection(1, 80);
    QCOMPARE(header->sectionSize(1), 35);
  }
}

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
