// qel.ini and the window: what a start-up reads is what the next close writes, to the byte; the
// check letters, the stop at a bad number, the language before the boxes, a window brought back onto
// a screen, and a close that a settings folder which cannot be written does not block.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "main_window.h"
#include "pages/index_db_model.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "shell/boot.h"
#include "shell/settings_apply.h"
#include "shell/settings_file.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

class SettingsWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void startUpThenCloseWritesTheSameFileByteForByte();
  void firstRunWritesTheDefaults();
  void theFontIsTheSameAtEveryStart();
  void checkLettersSetOnlyTheMarksOfTheirRows();
  void aBadNumberStopsTheReadingAndIsShown();
  void languageIsAppliedBeforeTheBoxesAndOnlyWhenItsFileExists();
  void widthsAndPositionsAreKeptWithinTheGrid();
  void aWindowOnNoScreenComesBackToThePrimaryOne();
  void aSettingsFileThatCannotBeWrittenDoesNotBlockTheClose();
};

namespace {

QByteArray ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Ini(const SettingsFile& s) {
  return QByteArray::fromStdString(FormatSettingsFile(s));
}

// A window started the way the program starts, from `home`.
std::unique_ptr<TQELMain> StartedWindow(const Home& home) {
  auto w = std::make_unique<TQELMain>(home.Folders());
  LoadAtStartUp(*w);
  return w;
}

QHeaderView* Header(const TQELMain& w, const char* grid) {
  return Child<QTreeView>(w, grid)->header();
}

}  // namespace

void SettingsWindowTest::startUpThenCloseWritesTheSameFileByteForByte() {
  Home home("Databases.ini");
  SettingsFile s;
  s.CurrentFontName = QApplication::font().family().toStdString();
  s.CurrentFontSize = "10";
  s.width = 1000, s.height = 700, s.top = 20, s.left = 30;
  s.select_files_widths = {160, 170, 90, 95, 140, 130};
  // One pass of moves in key order would leave columns 3 and 4 one place off: these positions need
  // the settling pass.
  s.select_files_positions = {1, 2, 9, 10, 3, 4};
  s.search_db_widths = {75, 130, 90};
  s.search_db_positions = {3, 1, 2};
  s.index_db_widths = {81, 151, 152, 153, 101, 102, 154, 155, 103, 201};
  s.index_db_positions = {2, 3, 4, 5, 6, 7, 8, 9, 12, 20};
  s.search_db_checks = "t";  // the fixture lists one database to search
  s.index_db_checks = "ft";
  s.tree_view = true;
  s.search_as_you_type = true;
  const QString ini = home.dir.filePath("qel.ini");
  WriteText(ini, Ini(s));
  WriteText(home.dir.filePath("databases/tree.txt"), "outline");

  auto w = StartedWindow(home);
  QCOMPARE(w->size(), QSize(1000, 700));
  QCOMPARE(w->pos(), QPoint(30, 20));
  QCOMPARE(w->font().pointSize(), 10);
  QCOMPARE(Header(*w, "VSTSelectFilesINFO")->visualIndex(3), 9);
  QCOMPARE(Header(*w, "VSTSelectFilesINFO")->sectionSize(2), 170);
  QCOMPARE(Header(*w, "VSTIndexDB")->visualIndex(10), 12);
  QVERIFY(Child<QCheckBox>(*w, "CheckBoxTreeView")->isChecked());
  QVERIFY(w->Search()->SearchAsYouType());
  QVERIFY(w->SearchDb()->Rows().at(0).Checked);
  QVERIFY(!w->IndexDb()->Rows().at(0).Checked && w->IndexDb()->Rows().at(1).Checked);

  QCOMPARE(Ini(CollectSettings(*w)), Ini(s));
  QVERIFY(w->close());
  QCOMPARE(ReadText(ini), Ini(s));
  QVERIFY(!QFile::exists(home.dir.filePath("databases/tree.txt")));
  QVERIFY(QDir(home.dir.path()).entryList({"qel.ini*"}, QDir::Files | QDir::Hidden) ==
          QStringList{"qel.ini"});
}

void SettingsWindowTest::firstRunWritesTheDefaults() {
  Home home;
  auto w = StartedWindow(home);
  QVERIFY(w->close());
  const QByteArray written = ReadText(home.dir.filePath("qel.ini"));
  QCOMPARE(written.count('\n'), 71);
  QVERIFY(written.contains("\r\n00000000:" + QApplication::font().family().toUtf8() + "\r\n"));
  QVERIFY(written.contains("\r\n00000010:Default\r\n;Size\r\n00000020:11\r\n"));
  QVERIFY(written.contains("\r\n00000030:wsNormal\r\n"));
  QVERIFY(
      written.endsWith("00000700:\r\n;Check DbIndex\r\n00000800:\r\n;Check Viewer\r\n00000900:f\r\n;Check "
                       "TreeDB\r\n00001000:f\r\n;Search As You Type\r\n00001100:f\r\n;Results "
                       "Bar\r\n00001200:t\r\n"));
}

// Start, close, start: the windows have the same font each time, from the first start on, until the
// user picks another one; the size saved is the size that was shown.
void SettingsWindowTest::theFontIsTheSameAtEveryStart() {
  Home home;
  QList<int> sizes, dialog_sizes;
  QStringList families;
  for (int start = 0; start < 3; ++start) {
    auto w = std::make_unique<TQELMain>(home.Folders());
    CreateDatabaseDialogs(*w);
    LoadAtStartUp(*w);
    sizes << w->font().pointSize();
    dialog_sizes << w->findChild<QWidget*>("NewDBMain")->font().pointSize()
                 << w->findChild<QWidget*>("ExportDBMain")->font().pointSize();
    families << w->font().family();
    QVERIFY(w->close());
  }
  QCOMPARE(sizes, (QList<int>{11, 11, 11}));
  QCOMPARE(dialog_sizes, (QList<int>{11, 11, 11, 11, 11, 11}));
  QCOMPARE(families, QStringList(3, families.first()));
}

void SettingsWindowTest::checkLettersSetOnlyTheMarksOfTheirRows() {
  Home home;
  WriteText(home.dir.filePath("qel.ini"), "00000700:tft\r\n");
  TQELMain w(home.Folders());
  w.ResetLang();
  std::vector<TSearchDatabaseRow> rows(5);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].NameDatabase = "db" + std::to_string(i + 1);
    rows[i].Status = "Finish";
    rows[i].TypeStatus = "04";
  }
  rows[1].Checked = true;
  rows[3].Checked = true;  // rows 4 and 5 have no letter: they keep their marks
  w.SearchDb()->SetRows(rows);
  QCOMPARE(ReadIni(w), QString());
  const auto& after = w.SearchDb()->Rows();
  QCOMPARE((std::vector<bool>{after[0].Checked, after[1].Checked, after[2].Checked, after[3].Checked,
                              after[4].Checked}),
           (std::vector<bool>{true, false, true, true, false}));
  for (const auto& r : after) QCOMPARE(r.Status, "Finish");  // no checking event ran
}

void SettingsWindowTest::aBadNumberStopsTheReadingAndIsShown() {
  Home home;
  WriteText(home.dir.filePath("qel.ini"), "00000040:1000\r\n00000020:big\r\n00000050:700\r\n");
  auto w = StartedWindow(home);
  QCOMPARE(w->width(), 1000);
  QCOMPARE(w->height(), 620);  // after the stop
  QCOMPARE(w->Settings().CurrentFontSize, "big");
  QTRY_VERIFY(w->findChild<QMessageBox*>("SettingsProblem"));
  QCOMPARE(w->findChild<QMessageBox*>("SettingsProblem")->text(), "\"big\" is an invalid integer");
  QVERIFY(w->close());
  QVERIFY(ReadText(home.dir.filePath("qel.ini")).contains("\r\n00000020:big\r\n"));
}

void SettingsWindowTest::languageIsAppliedBeforeTheBoxesAndOnlyWhenItsFileExists() {
  Home home;
  WriteText(home.dir.filePath("lang/Boxes.lng"), "vCap0700=\"Encendido\"\r\nvCap1305=\"Apagado\"\r\n");
  WriteText(
      home.dir.filePath("qel.ini"),
      "00000010:Missing.txt\r\n00000010:Boxes.lng\r\n00000900:t\r\n00001000:f\r\n00000010:../qel.ini\r\n");
  auto w = StartedWindow(home);
  // A name not ending in ".txt" is applied when the settings name it.
  QCOMPARE(w->Settings().CurrentLanguage, "Boxes.lng");
  QCOMPARE(Child<QCheckBox>(*w, "CheckBoxPreview")->text(), "Encendido");
  QCOMPARE(Child<QCheckBox>(*w, "CheckBoxTreeView")->text(), "Apagado");

  Home other;
  WriteText(other.dir.filePath("qel.ini"), "00000010:Missing.txt\r\n");
  auto v = StartedWindow(other);
  QCOMPARE(v->Settings().CurrentLanguage, "Default");
}

void SettingsWindowTest::widthsAndPositionsAreKeptWithinTheGrid() {
  Home home;
  WriteText(home.dir.filePath("qel.ini"),
            "00000100:-40\r\n00000110:99999\r\n00000250:77\r\n00000400:-2\r\n00000590:123\r\n");
  auto w = StartedWindow(home);
  QHeaderView* files = Header(*w, "VSTSelectFilesINFO");
  QCOMPARE(files->sectionSize(1), 0);
  QCOMPARE(files->sectionSize(2), 10000);
  QCOMPARE(files->visualIndex(6), files->count() - 1);
  QCOMPARE(Header(*w, "VSTSearchDB")->visualIndex(1), 0);
  QCOMPARE(Header(*w, "VSTIndexDB")->sectionSize(20), 123);
}

void SettingsWindowTest::aWindowOnNoScreenComesBackToThePrimaryOne() {
  Home home;
  WriteText(home.dir.filePath("qel.ini"), "00000060:-5000\r\n00000070:9000\r\n");
  auto w = StartedWindow(home);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QCOMPARE(QRect(w->pos(), w->size()).center(), screen.center());

  Home kept;
  WriteText(kept.dir.filePath("qel.ini"), "00000060:10\r\n00000070:-200\r\n");
  auto v = StartedWindow(kept);
  QCOMPARE(v->pos(), QPoint(-200, 10));  // partly off the screen, but its title bar can be reached
}

void SettingsWindowTest::aSettingsFileThatCannotBeWrittenDoesNotBlockTheClose() {
  Home home;
  QVERIFY(QDir(home.dir.path()).mkdir("qel.ini"));  // a folder where the file should be
  auto w = StartedWindow(home);
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  QString message;
  CloseNextModal(&message);
  QVERIFY(w->close());
  QVERIFY2(message.contains("The settings were not saved"), qPrintable(message));
  QVERIFY(QFileInfo(home.dir.filePath("qel.ini")).isDir());
}

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
