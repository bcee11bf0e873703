// The Export and Import dialogs: made at start-up with the language and the font of the settings,
// the export grid's check marks and sort, the busy state that keeps a dialog open while its work
// runs, an import that shows its rows in the window at once, and where their file choosers open.
#include <QAbstractItemModelTester>
#include <QFileDialog>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "core/registry.h"
#include "dialogs/chooser_folders.h"
#include "dialogs/export_db_main.h"
#include "dialogs/import_db_main.h"
#include "main_window.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/search_db_model.h"
#include "shell/boot.h"
#include "transfer/export_archive.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

// Binary mode keeps each "\r\n" in the content as written on every platform. The stream is a
// temporary that closes at the end of the statement, so the file is complete when the function
// returns.
void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Registers databases with these item counts, each with its two index files.
std::vector<TDatabaseEntry> Register(const AppFolders& folders, std::vector<int> items) {
  // The folder has to exist before the first Write, because an ofstream creates a file but not its
  // missing parent folders.
  std::filesystem::create_directories(folders.databases);
  std::vector<TDatabaseEntry> rows;
  for (size_t i = 0; i < items.size(); ++i) {
    TDatabaseEntry e;
    // Numbers and names count from 1 while the vector counts from 0: index 0 becomes number "1"
    // and "db1". Two homes filled by this helper therefore hold databases of the same names.
    e.Number = std::to_string(i + 1);
    e.NameDatabase = "db" + std::to_string(i + 1);
    e.Include = "/data/[///]";
    e.TotalItems = std::to_string(items[i]);
    e.SizeDatabase = "100";
    e.TimeIndex = "0.5s";
    e.LastUpdate = "1600000000";
    // Gives each row its own file name, twelve times one letter and a "q": index 0 gives
    // "aaaaaaaaaaaaq", index 1 "bbbbbbbbbbbbq". Rows that shared a name would overwrite each
    // other's index files.
    e.RealName = std::string(12, static_cast<char>('a' + i)) + "q";
    e.ID = "<X>";
    e.TypeSheduled = "0";
    Write(folders.databases + e.RealName + ".prt", "0[///]/data/\r\n");
    Write(folders.databases + e.RealName + ".dbt", ";Databases - NOT EDIT - v.2020\r\n");
    rows.push_back(e);
  }
  WriteDataBases(folders.databases, rows);
  return rows;
}

// Empty parts are kept by split, so a blank line of the memo is an empty string in the list, and a
// final line break gives one more empty string at its end.
QStringList Lines(const QPlainTextEdit* memo) {
  return memo->toPlainText().split('\n');
}

}  // namespace

class TransferDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void exportGridChecksAndSorts();
  void exportRunsBusyAndWritesTheArchive();
  void importAddsRowsThatTheWindowShowsAtOnce();
  void bothAreRefusedDuringAnIndexingRun();
  void bothAreMadeAtStartUpInTheLanguageAndFontOfTheSettings();
  void theirChoosersStartAtHomeThenWhereTheLastArchiveWas();
};

void TransferDialogTest::exportGridChecksAndSorts() {
  Home home;
  const AppFolders folders = home.Folders();
  UiText texts;
  TExportDBMain dlg(folders, texts);
  // Attached before the first SetRows, so it follows every later change of the model and reports
  // an inconsistent one as a failure of this test.
  QAbstractItemModelTester tester(dlg.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  auto rows = Register(folders, {10, 9, 100});
  // The row goes in checked and with a status; the two checks after SetRows expect both to be
  // gone, so the grid starts with nothing selected whatever its caller passes.
  rows[0].Checked = true;
  rows[0].TypeStatus = "01";
  dlg.Model()->SetRows(rows);
  QVERIFY(!dlg.Model()->Rows()[0].Checked);
  QCOMPARE(dlg.Model()->index(0, 23).data().toString(), QString());

  // Goes through setData with the check state role, as a click in the view does. The status in
  // column 2 has to follow the mark: "Queued" when set, empty when cleared.
  QVERIFY(dlg.Model()->setData(dlg.Model()->index(1, 0), Qt::Checked, Qt::CheckStateRole));
  QCOMPARE(dlg.Model()->index(1, 2).data().toString(), QString("Queued"));
  QVERIFY(dlg.Model()->setData(dlg.Model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
  QCOMPARE(dlg.Model()->index(1, 2).data().toString(), QString());

  // Reads the item counts in the order of the model's rows, so calling it again after a click
  // shows the new order.
  auto items = [&] {
    QStringList out;
    for (int r = 0; r < 3; ++r) out << dlg.Model()->index(r, 21).data().toString();
    return out;
  };
  // The counts were registered as 10, 9, 100. Sorted as text they would be 10, 100, 9, so 9, 10,
  // 100 proves a numeric sort. A second left click reverses it and a right click leaves it alone.
  dlg.VSTExportDBHeaderClick(6, Qt::LeftButton);
  QCOMPARE(items(), (QStringList{"9", "10", "100"}));
  dlg.VSTExportDBHeaderClick(6, Qt::LeftButton);
  QCOMPARE(items(), (QStringList{"100", "10", "9"}));
  dlg.VSTExportDBHeaderClick(6, Qt::RightButton);
  QCOMPARE(items(), (QStringList{"100", "10", "9"}));
  QVERIFY(dlg.VSTExportDB->header()->isSectionHidden(1));
  QVERIFY(!dlg.VSTExportDB->header()->isSectionHidden(20));
  // The registry's TypeSheduled column is not offered: the model and the column table agree.
  QCOMPARE(dlg.Model()->columnCount(), ExportDbModel::kColumnCount);
  // The header's count includes hidden sections, so it has to equal the model's column count
  // although some columns are not shown.
  QCOMPARE(dlg.VSTExportDB->header()->count(), ExportDbModel::kColumnCount);
}

void TransferDialogTest::exportRunsBusyAndWritesTheArchive() {
  Home home;
  const AppFolders folders = home.Folders();
  UiText texts;
  TExportDBMain dlg(folders, texts);
  dlg.Model()->SetRows(Register(folders, {1, 2, 3}));
  dlg.show();
  QCOMPARE(Lines(dlg.MemoLog), QStringList{"Select the Databases to Export ..."});

  int asked = 0;
  const QString archive = home.dir.filePath("backup.exp");
  // Stands in for the save dialog, which would wait for a user, and counts how often the export
  // asks for a file.
  dlg.chooseSaveFile = [&] {
    ++asked;
    return archive;
  };
  dlg.BitBtnOkClick();
  QCOMPARE(asked, 0);  // nothing checked: no save dialog, nothing written

  dlg.Model()->SetChecked(0, true);
  dlg.Model()->SetChecked(2, true);
  bool busy_seen = false, open_while_busy = false;
  // The timer is queued before the click and can fire only when the event loop turns, which first
  // happens inside the export. If the export gave the loop no turn, busy_seen would stay false and
  // the test would fail.
  QTimer::singleShot(0, &dlg, [&] {
    busy_seen = dlg.Busy();
    // Three ways to close the dialog are tried while it is busy: the window's close, the Cancel
    // button and the Escape key. The outcome goes into locals, because a QVERIFY in here would
    // return only from the lambda.
    dlg.close();
    dlg.BitBtnCancelClick();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    open_while_busy = dlg.isVisible();
  });
  dlg.BitBtnOkClick();
  QCOMPARE(asked, 1);
  QVERIFY(busy_seen);
  QVERIFY(open_while_busy);
  QVERIFY(!dlg.Busy());
  // The opening "Select the Databases to Export ..." is no longer in the log, so an export starts
  // it afresh.
  QCOMPARE(Lines(dlg.MemoLog),
           (QStringList{"Read Databases ...", "Compress Databases ...", "", "Successful!"}));
  QVERIFY(QFile::exists(archive));
  QVERIFY(!QDir(home.dir.filePath("tmp")).exists());

  // The same button that was ignored during the work closes the dialog once it is idle.
  dlg.BitBtnCancelClick();
  QVERIFY(!dlg.isVisible());
}

void TransferDialogTest::importAddsRowsThatTheWindowShowsAtOnce() {
  Home source_home;
  const AppFolders source = source_home.Folders();
  const QString archive = source_home.dir.filePath("backup.exp");
  UiText texts;
  // The archive is made by calling the export directly, without its dialog, from a second home, so
  // that the import meets a registry it does not know.
  QVERIFY(ExportDatabases(source, Register(source, {4, 5}), archive.toStdString(), texts, {}).written);

  Home home;
  Register(home.Folders(), {1, 0, 3});
  TQELMain w(home.Folders());
  w.ReadDataBases();
  // Of the databases with 1, 0 and 3 items the search grid shows two: an empty one is left out
  // there.
  QCOMPARE(w.SearchDb()->rowCount(), 2);

  QList<int> positions;
  QStringList log, failed_log;
  bool busy_seen = false, open_while_busy = false, flag_raised = false;
  int bar_after = -1;
  // The import click further down returns only after its dialog closes, so the dialog is driven
  // from this timer. If the dialog is not found, flag_raised stays false and the test fails on it.
  QTimer::singleShot(0, &w, [&] {
    auto* dlg = w.findChild<TImporDBMain*>("ImporDBMain");
    if (!dlg) return;
    flag_raised = w.Run().index_menu_dialog;
    connect(dlg->ProgressBarImport, &QProgressBar::valueChanged, dlg, [&](int v) { positions << v; });
    dlg->chooseOpenFile = [&] { return archive; };
    // A second timer, queued from within the first, fires inside the import started below. It
    // takes dlg by value, as that pointer is a local of the enclosing lambda.
    QTimer::singleShot(0, dlg, [&, dlg] {
      busy_seen = dlg->Busy();
      dlg->BitBtnSelectDBClick();  // a second import does not start
      dlg->close();
      open_while_busy = dlg->isVisible();
    });
    dlg->BitBtnSelectDBClick();
    log = Lines(dlg->MemoLog);
    bar_after = dlg->ProgressBarImport->value();
    // The second archive is one the import has to refuse. The row count of 5 at the end, 3
    // registered and 2 imported, shows that it added nothing.
    dlg->chooseOpenFile = [] { return QString(QUELSTOR_FIXTURES) + "/transfer/hostile_dotdot.exp"; };
    dlg->BitBtnSelectDBClick();
    failed_log = Lines(dlg->MemoLog);
    dlg->BitBtnCloseClick();
  });
  w.Index()->BitBtnImportDBClick();

  QVERIFY(flag_raised);
  QVERIFY(!w.Run().index_menu_dialog);
  QVERIFY(busy_seen);
  QVERIFY(open_while_busy);
  QCOMPARE(log, (QStringList{"Begin Decompress ...", "End Decompress ...", "Read Databases ...", "Ending ...",
                             "Update Databases ...", "", "Successful!", ""}));
  // Only the first four positions belong to the good import, which ends by setting the bar back to
  // 0. Later ones may come from the refused archive and are not compared.
  QCOMPARE(positions.mid(0, 4), (QList<int>{1, 2, 7, 0}));
  QCOMPARE(bar_after, 0);
  QCOMPARE(failed_log.last(), QString("Nothing was imported."));

  QCOMPARE(w.IndexDb()->rowCount(), 5);
  // The imported rows were numbers 1 and 2 in their old registry and follow the three existing
  // ones, so the first becomes 4. The name "db2" is kept although this registry already has a
  // "db2".
  QCOMPARE(w.IndexDb()->Rows()[3].Number, std::string("4"));
  QCOMPARE(w.IndexDb()->Rows()[4].NameDatabase, std::string("db2"));
  QVERIFY(!w.IndexDb()->Rows()[4].Checked);
  QCOMPARE(w.SearchDb()->rowCount(), 4);  // the two imported databases hold items
}

void TransferDialogTest::bothAreRefusedDuringAnIndexingRun() {
  Home home;
  TQELMain w(home.Folders());
  // The flag is set by hand, so no real run is needed. This window makes its dialogs on demand,
  // which is why finding none afterwards shows that both clicks were refused.
  w.Run().indexing = true;
  w.Index()->BitBtnExportDBClick();
  w.Index()->BitBtnImportDBClick();
  QVERIFY(!w.findChild<TExportDBMain*>());
  QVERIFY(!w.findChild<TImporDBMain*>());
  QVERIFY(!w.Run().index_menu_dialog);
  w.Run().indexing = false;
}

void TransferDialogTest::bothAreMadeAtStartUpInTheLanguageAndFontOfTheSettings() {
  Home home;
  QDir().mkpath(home.dir.filePath("lang"));
  QVERIFY(QFile::copy(QString(QUELSTOR_FIXTURES) + "/../../lang/Spanish.txt",
                      home.dir.filePath("lang/Spanish.txt")));
  // The settings and the language file have to be in place before LoadAtStartUp reads them, and
  // the dialogs have to exist by then to receive the language and the font size of 14.
  WriteText(home.dir.filePath("qel.ini"), "00000010:Spanish.txt\r\n00000020:14\r\n");
  TQELMain w(home.Folders());
  CreateDatabaseDialogs(w);
  LoadAtStartUp(w);

  auto* exporter = w.findChild<TExportDBMain*>("ExportDBMain");
  auto* importer = w.findChild<TImporDBMain*>("ImporDBMain");
  QVERIFY(exporter && importer);
  QCOMPARE(exporter->windowTitle(), "Exportar base de datos ( Windows / Linux / Mac )");
  QCOMPARE(exporter->BitBtnOk->text(), "Exportar");
  QCOMPARE(exporter->BitBtnCancel->text(), "Cerrar");
  QCOMPARE(exporter->Model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Base de datos");
  QCOMPARE(importer->windowTitle(), "Importar base de datos ( Windows / Linux / Mac )");
  QCOMPARE(importer->BitBtnSelectDB->text(), "Elegir base de datos");
  QCOMPARE(importer->BitBtnClose->text(), "Cerrar");
  for (QWidget* dialog : {static_cast<QWidget*>(exporter), static_cast<QWidget*>(importer)}) {
    QCOMPARE(dialog->font().pointSize(), 14);
    // The buttons hold their texts at that size.
    dialog->show();
    // The widths are compared after show(), when the layout has been applied with the larger font.
    for (auto* button : dialog->findChildren<QPushButton*>())
      QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->text()));
    dialog->hide();
  }

  // The buttons of the page open these very dialogs: no second, English one is made.
  int shown = 0;
  // Queued before the click, which does not return until the dialog closes. Only the dialog made
  // at start-up counts as shown, and cancelling it lets the test go on.
  QTimer::singleShot(0, &w, [&] {
    if (QApplication::activeModalWidget() == exporter) ++shown;
    exporter->BitBtnCancelClick();
  });
  w.Index()->BitBtnExportDBClick();
  QTimer::singleShot(0, &w, [&] {
    if (QApplication::activeModalWidget() == importer) ++shown;
    importer->BitBtnCloseClick();
  });
  w.Index()->BitBtnImportDBClick();
  QCOMPARE(shown, 2);
  QCOMPARE(w.findChildren<TExportDBMain*>().size(), 1);
  QCOMPARE(w.findChildren<TImporDBMain*>().size(), 1);
}

void TransferDialogTest::theirChoosersStartAtHomeThenWhereTheLastArchiveWas() {
  Home home;
  const AppFolders folders = home.Folders();
  UiText texts;
  TExportDBMain exporter(folders, texts);
  const TableWords words(texts);
  TImporDBMain importer(folders, words);
  exporter.Model()->SetRows(Register(folders, {1}));
  exporter.Model()->SetChecked(0, true);
  QVERIFY(QDir(home.dir.path()).mkpath("saved"));
  const QString archive = home.dir.filePath("saved/backup.exp");

  // Answers the chooser the next statement opens: notes its folder, then takes `file` or cancels.
  QStringList opened_in;
  auto answer = [&](const QString& file) {
    // `file` is captured by value because answer() has returned, and its parameter is gone, when
    // the timer fires. The locals taken by reference live until the end of the test.
    QTimer::singleShot(0, [&, file] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!chooser) return;
      opened_in << chooser->directory().absolutePath();
      if (file.isEmpty()) return chooser->reject();
      chooser->selectFile(file);
      // accept() is protected in QFileDialog, so it is called by name through the meta-object. The
      // direct connection runs it before invokeMethod returns.
      QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
    });
  };
  exporter.show();
  importer.show();
  answer({});
  exporter.BitBtnOkClick();  // cancelled: nothing written, nothing remembered
  answer(archive);
  exporter.BitBtnOkClick();
  QVERIFY(QFile::exists(archive));
  answer({});
  // The database is still checked after the export; with nothing checked no chooser would open and
  // opened_in would be one entry short.
  exporter.BitBtnOkClick();
  answer({});
  importer.BitBtnSelectDBClick();  // the import keeps its own place
  answer(archive);
  importer.BitBtnSelectDBClick();
  answer({});
  importer.BitBtnSelectDBClick();
  const QString saved = QFileInfo(archive).absolutePath();
  // Three entries for the export, then three for the import. Each goes home for the cancelled
  // chooser, home again for the one that takes the archive, and then to the folder "saved".
  QCOMPARE(opened_in, (QStringList{QDir::homePath(), QDir::homePath(), saved, QDir::homePath(),
                                   QDir::homePath(), saved}));
  // A purpose that no chooser here was opened for still starts at home, so the folders are
  // remembered per purpose.
  QCOMPARE(ChooserStartFolder(ChooserPurpose::kDatabaseFolder), QDir::homePath());
}

QTEST_MAIN(TransferDialogTest)
#include "transfer_dialog_test.moc"
