// The window's schedule check and its Delete Database dialog: a scheduled run seen in the grid, the
// skip rules of the check, and deleting from the dialog with its busy rules, Cancel and the last row.
// The clock is handed to the check; every run walks a small real tree with a fake disk inventory.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>

#include "../fake_inventory.h"
#include "core/registry.h"
#include "core/unix_time.h"
#include "dialogs/delete_db_main.h"
#include "dialogs/delete_files_main.h"
#include "dialogs/stop_notice.h"
#include "main_window.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/search_db_model.h"
#include "search/found_file.h"
#include "shell/boot.h"
#include "window_fixture.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

// Each test builds its own Fixture, so no rows, files or flags pass from one test to the next. The
// base supplies the window `w` and the `home` folder; `tree` is the folder that gets indexed and
// is removed with the fixture.
struct Fixture : WindowWithDialogs {
  QTemporaryDir tree;

  Fixture() : WindowWithDialogs(Delete::kDialogs) {
    QDir root(tree.path());
    // Twenty folders with one file in each make 20 + 20 = 40 items, the total that the tests
    // expect after a full run; the root itself is not counted.
    for (int d = 0; d < 20; ++d) {
      root.mkdir(QString("d%1").arg(d));
      QFile file(root.filePath(QString("d%1/f.txt").arg(d)));
      // Opening for writing is enough to create the empty file; the QFile closes it at the end of
      // each pass.
      file.open(QIODevice::WriteOnly);
    }
    w->show();
  }

  // A database of the tree (or of `folder`), saved with the others; scheduled every `every` hours
  // from `due` when `due` is given.
  void Add(const std::string& title, bool checked, std::optional<int64_t> due = std::nullopt,
           const std::string& every = "1", const std::string& folder = "") {
    TDatabaseEntry e;
    e.Number = std::to_string(w->IndexDb()->rowCount() + 1);
    e.NameDatabase = title;
    e.Include = (folder.empty() ? tree.path().toStdString() : folder) + "[///]";
    e.ID = "<ROOT-UUID>";
    // Thirteen times one letter, chosen by the row: "aaaaaaaaaaaaa" for row 0, "bbbbbbbbbbbbb" for
    // row 1. The names stay distinct as long as no row is deleted between two calls to Add. The
    // index files are named after it.
    e.RealName = std::string(13, char('a' + w->IndexDb()->rowCount()));
    // A total of "0" marks a database that was never indexed, so a later "40" or "1" proves that a
    // run took place.
    e.TotalItems = e.SizeDatabase = "0";
    e.TimeIndex = "-";
    e.LastUpdate = "0";
    SetScheduled(e, due.has_value(), w->Words());
    e.Every = every;
    e.TimeEvery = "1";
    // Without `due` both moments are "0", and SetScheduled above was told that the row has no
    // schedule.
    e.StartDate = e.StartTime = std::to_string(due.value_or(0));
    w->IndexDb()->AppendRow(e);
    // The tick is set by row index, so the row has to be appended first.
    w->IndexDb()->SetChecked(w->IndexDb()->rowCount() - 1, checked);
    // QVERIFY returns only from this helper: on failure the test is marked as failed, but the
    // calling test goes on.
    QVERIFY(w->WriteDataBases());
  }
  QString Databases(const QString& file = "") const { return home.dir.filePath("databases/" + file); }
  // Index files, as Delete knows them, for every row.
  void MakeIndexFiles() {
    for (const auto& row : w->IndexDb()->Rows())
      for (const char* ext : {".prt", ".dbt", ".dbp"}) {
        QFile f(Databases(QString::fromStdString(row.RealName) + ext));
        f.open(QIODevice::WriteOnly);
      }
  }
  // True as soon as one of the three files exists. A negated check therefore proves that all three
  // are gone, a plain one that at least one is left.
  bool HasFilesOf(const std::string& real_name) const {
    for (const char* ext : {".prt", ".dbt", ".dbp"})
      if (QFile::exists(Databases(QString::fromStdString(real_name) + ext))) return true;
    return false;
  }
  void Focus(int row, bool extend = false) {
    auto* view = Child<QTreeView>(*w, "VSTIndexDB");
    // Moves the focus and the selection together. With `extend` the rows selected before stay
    // selected, so the focused row is one of several; without it the focused row is the only one.
    view->selectionModel()->setCurrentIndex(
        w->IndexDb()->index(row, 1),
        (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
            QItemSelectionModel::Rows);
  }
};

// Answers the Delete dialog that the next statement opens, noting what it showed.
struct DeleteAnswer {
  QString panel, caption;
  bool timer_held = false, menu_flag = false, opened = false;
  DeleteAnswer(Fixture& f, bool ok) {
    // The click that opens the dialog does not return until the dialog closes, so the answer is
    // queued beforehand and fires inside the dialog's own event loop. The lambda holds `this` and
    // `f`, so both must outlive the timer.
    QTimer::singleShot(0, [this, &f, ok] {
      auto* dialog = qobject_cast<TDeleteDBMain*>(QApplication::activeModalWidget());
      // With no dialog open the timer has nothing to answer, and `opened` stays false for the test
      // to see.
      if (!dialog) return;
      opened = true;
      panel = dialog->PanelDelete->text();
      caption = dialog->windowTitle();
      // Timer and flag are read while the dialog is still up, because both are back to normal once
      // the click on the delete button returns.
      timer_held = !f.w->TimerScheduled()->isActive();
      menu_flag = f.w->Run().index_menu_dialog;
      (ok ? dialog->BitBtnOk : dialog->BitBtnCancel)->click();
    });
  }
};

}  // namespace

class ScheduleDeleteTest : public QObject {
  Q_OBJECT
 private slots:
  void scheduledRunShowsItsStatusAndMovesTheMoment();
  void checkIsSkippedWhileBusyAndTheTimerRunsIt();
  void checkTakesTheDatabaseAsTheFileDefinesIt();
  void scheduleOnAnAbsentDiskRecordsTheErrorAndMovesOn();
  void aScheduleThatCannotWorkSaysSoInTheRowsTooltip();
  void deleteTheMiddleOfThree();
  void deleteTheOnlyOneEmptiesTheGrids();
  void cancelAndNoSelectionChangeNothing();
  void deleteIsRefusedWhileBusy();
  void deleteDialogsTexts();
};

void ScheduleDeleteTest::scheduledRunShowsItsStatusAndMovesTheMoment() {
  Fixture f;
  const int64_t now = NowUnixSeconds();
  f.Add("Due", false, now - 60, "6");
  // Ticked but due only in an hour: a scheduled run must leave it alone, since the tick alone does
  // not bring a row into it.
  f.Add("Ticked", true, now + 3600);
  QStringList statuses;
  bool flag_raised = false;
  PumpWatcher pump([&](int) {
    if (!f.w->Run().indexing) return;
    // Collected with |= because the flag is down again by the time CheckSchedules returns.
    flag_raised |= f.w->Run().scheduled_run;
    // The handler is called directly, so the status read next does not depend on when the timer
    // would fire.
    f.w->Index()->TimerIndexTimer();
    // What the grid shows: the working status is the model's, never written into the row.
    statuses << f.w->IndexDb()->index(0, 2).data().toString();
  });
  f.w->Index()->CheckSchedules(now);
  const int64_t after = NowUnixSeconds();
  QVERIFY(flag_raised);
  QVERIFY2(statuses.contains("Scheduled ..."), qPrintable(statuses.join(",")));
  QCOMPARE(f.Row(0).Status, "Scheduled Completed");
  QCOMPARE(f.Row(0).TypeStatus, "07");
  QCOMPARE(f.Row(0).TotalItems, "40");
  QCOMPARE(f.Row(1).Status, "Queued");
  QCOMPARE(f.Row(1).TotalItems, "0");
  QVERIFY(!f.w->Run().indexing && !f.w->Run().scheduled_run);
  QVERIFY(f.w->TimerScheduled()->isActive());
  const auto saved = f.SavedRows();
  const int64_t next = std::stoll(saved.at(0).StartDate);
  // The next moment is counted from a clock reading during the run, so it is only known to lie
  // between `now` and `after`, each plus 6 * 3600 = 21600 seconds.
  QVERIFY(next >= now + 6 * 3600 && next <= after + 6 * 3600);
  QCOMPARE(f.Row(0).StartDate, saved[0].StartDate);
  QCOMPARE(saved.at(1).StartDate, std::to_string(now + 3600));
  // Two databases are registered but the search list holds one: the ticked database still has a
  // total of "0".
  QCOMPARE(f.w->SearchDb()->rowCount(), 1);

  // Due again only after the interval; the equal moment is not yet due.
  pump.timer.stop();
  f.w->Index()->CheckSchedules(next);
  QCOMPARE(f.Row(0).SheduledRun, "False");
  QCOMPARE(f.Row(0).Status, "Scheduled Completed");
}

void ScheduleDeleteTest::checkIsSkippedWhileBusyAndTheTimerRunsIt() {
  Fixture f;
  QCOMPARE(f.w->TimerScheduled()->interval(), 5000);
  QVERIFY(f.w->TimerScheduled()->isActive());
  f.Add("Due", false, NowUnixSeconds() - 60);
  // The row is due all the while, so the raised flag is the only thing that can hold the check
  // back. Each flag is lowered before the comparisons, so it does not reach the next pass.
  for (bool RunState::*flag : {&RunState::search, &RunState::indexing, &RunState::index_menu_dialog}) {
    f.w->Run().*flag = true;
    f.w->Index()->CheckSchedules(NowUnixSeconds());
    f.w->Run().*flag = false;
    // Still empty, as Add left it: the check returned before it marked the row. A check that looks
    // at a row and finds it not due leaves "False" instead.
    QCOMPARE(f.Row(0).SheduledRun, "");
    QCOMPARE(f.Row(0).TotalItems, "0");
  }
  // The timer's own handler makes the check with the real clock.
  f.w->Index()->TimerScheduledTimer();
  QCOMPARE(f.Row(0).Status, "Scheduled Completed");
  QCOMPARE(f.SavedRows().at(0).TotalItems, "40");
}

// Another process changed the database (qel edit) and made it due: the run indexes the new folder, and
// the end of the run does not put the old definition back.
void ScheduleDeleteTest::checkTakesTheDatabaseAsTheFileDefinesIt() {
  Fixture f;
  // In the window's memory the database is due in an hour. Only a check that reads the file again
  // can find it due.
  f.Add("Edited elsewhere", true, NowUnixSeconds() + 3600);
  auto on_disk = f.SavedRows();
  // The folder d1 holds a single file, so a total of "1" tells the new definition from the old
  // one, which would give "40".
  on_disk[0].Include = f.tree.filePath("d1").toStdString() + "[///]";
  on_disk[0].StartDate = on_disk[0].StartTime = std::to_string(NowUnixSeconds() - 5);
  // This free function yields something true on failure, unlike the window's method of the same
  // name, which returns true on success.
  QVERIFY(!WriteDataBases(f.w->Folders().databases, on_disk));
  f.w->Index()->CheckSchedules(NowUnixSeconds());
  QCOMPARE(f.Row(0).Include, on_disk[0].Include);
  QCOMPARE(f.Row(0).Status, "Scheduled Completed");
  QCOMPARE(f.Row(0).TotalItems, "1");
  QCOMPARE(f.SavedRows().at(0).Include, on_disk[0].Include);
  QVERIFY(f.Row(0).Checked);
}

void ScheduleDeleteTest::scheduleOnAnAbsentDiskRecordsTheErrorAndMovesOn() {
  Fixture f;
  const int64_t now = NowUnixSeconds();
  f.Add("Unplugged", false, now - 60, "2", f.home.dir.filePath("gone").toStdString());
  f.w->Index()->CheckSchedules(now);
  QCOMPARE(f.Row(0).Status, "Error: Path not Found");
  // A failed run also moves the schedule on, here by 2 * 3600 = 7200 seconds, so the check ten
  // seconds later finds nothing due.
  QVERIFY(std::stoll(f.SavedRows().at(0).StartDate) >= now + 2 * 3600);
  f.w->Index()->CheckSchedules(now + 10);
  QCOMPARE(f.Row(0).SheduledRun, "False");
}

void ScheduleDeleteTest::deleteTheMiddleOfThree() {
  Fixture f;
  f.Add("One", true);
  f.Add("Two", true);
  f.Add("Three", true);
  f.MakeIndexFiles();
  f.w->SelectFiles()->AppendRows({TFoundFile{}});
  // Kept before the deletion, because row 1 is "Three" afterwards.
  const std::string two = f.Row(1).RealName;
  f.Focus(0);
  f.Focus(1, true);  // two rows selected, the second in focus
  DeleteAnswer answer(f, true);
  Child<QPushButton>(*f.w, "BitBtnDeleteDB")->click();
  QVERIFY(answer.opened);
  // The dialog names the row in focus, not the first one selected, and only that row is deleted.
  QCOMPARE(answer.panel, "Two");
  QCOMPARE(answer.caption, "Delete Database");
  QVERIFY(answer.timer_held && answer.menu_flag);
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->Run().index_menu_dialog && !f.w->Run().registry_changed);

  QCOMPARE(f.w->IndexDb()->rowCount(), 2);
  QCOMPARE(f.Row(0).NameDatabase, "One");
  QCOMPARE(f.Row(1).NameDatabase, "Three");
  QCOMPARE(f.Row(0).Number, "1");
  // "Three" was number 3; the rows are renumbered so that no gap is left.
  QCOMPARE(f.Row(1).Number, "2");
  QVERIFY(!f.HasFilesOf(two));
  QVERIFY(f.HasFilesOf(f.Row(0).RealName) && f.HasFilesOf(f.Row(1).RealName));
  QFile registry(f.Databases("Databases.ini"));
  QVERIFY(registry.open(QIODevice::ReadOnly));
  // The line ends on both sides make this match the whole line, and the file is opened without
  // text translation so that "\r\n" is seen as written.
  QVERIFY(registry.readAll().contains("\r\nNumberDatabases:2\r\n"));
  QCOMPARE(f.SavedRows().size(), size_t(2));
  QCOMPARE(f.w->SelectFiles()->rowCount(), 1);  // the results stay while databases remain
  QVERIFY(!f.w->findChild<QMessageBox*>("DeleteFilesLeft"));
}

void ScheduleDeleteTest::deleteTheOnlyOneEmptiesTheGrids() {
  Fixture f;
  f.Add("Only", true);
  // A total above zero puts the database into the search list, so the test can see it leave again.
  f.w->IndexDb()->UpdateRow(0, [](TDatabaseEntry& e) { e.TotalItems = "3"; });
  QVERIFY(f.w->WriteDataBases());
  f.MakeIndexFiles();
  QFile tree_file(f.Databases("tree.txt"));
  tree_file.open(QIODevice::WriteOnly);
  tree_file.close();
  f.w->SelectFiles()->AppendRows({TFoundFile{}, TFoundFile{}});
  QCOMPARE(f.w->SearchDb()->rowCount(), 1);
  f.Focus(0);
  DeleteAnswer answer(f, true);
  Child<QPushButton>(*f.w, "BitBtnDeleteDB")->click();
  QVERIFY(answer.opened);
  QCOMPARE(f.w->IndexDb()->rowCount(), 0);
  QCOMPARE(f.w->SearchDb()->rowCount(), 0);
  QCOMPARE(f.w->SelectFiles()->rowCount(), 0);
  QVERIFY(!QFile::exists(f.Databases("Databases.ini")));
  QVERIFY(!QFile::exists(f.Databases("tree.txt")));
  // The row is gone, so the name that Add gives to row 0 is spelled out.
  QVERIFY(!f.HasFilesOf("aaaaaaaaaaaaa"));
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->Run().index_menu_dialog);
}

void ScheduleDeleteTest::cancelAndNoSelectionChangeNothing() {
  Fixture f;
  f.Add("One", true);
  f.Add("Two", true);
  f.MakeIndexFiles();
  QFile registry(f.Databases("Databases.ini"));
  QVERIFY(registry.open(QIODevice::ReadOnly));
  const QByteArray before = registry.readAll();
  registry.close();

  DeleteAnswer no_selection(f, true);
  Child<QPushButton>(*f.w, "BitBtnDeleteDB")->click();
  // Lets the queued answer fire now and find no dialog. Left pending, it would fire in the next
  // dialog and press Ok where the test wants Cancel.
  QTest::qWait(10);
  QVERIFY(!no_selection.opened);

  f.Focus(1);
  DeleteAnswer cancel(f, false);
  Child<QPushButton>(*f.w, "BitBtnDeleteDB")->click();
  QVERIFY(cancel.opened);
  QCOMPARE(cancel.panel, "Two");
  QCOMPARE(f.w->IndexDb()->rowCount(), 2);
  QVERIFY(f.HasFilesOf(f.Row(0).RealName) && f.HasFilesOf(f.Row(1).RealName));
  QVERIFY(registry.open(QIODevice::ReadOnly));
  // Compared byte for byte, so even a rewrite that changed only a moment or a number would show.
  QCOMPARE(registry.readAll(), before);
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->Run().index_menu_dialog);
}

void ScheduleDeleteTest::deleteIsRefusedWhileBusy() {
  Fixture f;
  f.Add("One", true);
  f.Focus(0);
  for (auto [flag, notice] :
       {std::pair{&RunState::indexing, "StopIndexMain"}, {&RunState::search, "StopSearchMain"}}) {
    f.w->Run().*flag = true;
    QString seen;
    // Set up before the click, since the notice blocks until it is closed.
    CloseNextModal(&seen);
    Child<QPushButton>(*f.w, "BitBtnDeleteDB")->click();
    f.w->Run().*flag = false;
    QCOMPARE(seen, QString(notice));
  }
  QCOMPARE(f.w->IndexDb()->rowCount(), 1);
  QCOMPARE(f.SavedRows().size(), size_t(1));
}

void ScheduleDeleteTest::deleteDialogsTexts() {
  Fixture f;
  f.w->Texts().Set("vHlp1020", "Borrar Base");
  f.w->Texts().Set("vCap4130", "Cancelar");
  f.w->Texts().Set("vCap4140", "Vale");
  TDeleteDBMain& dialog = f.w->Index()->DeleteDialog();
  // The dialog takes over the changed texts on this call, without being shown.
  dialog.ApplyTexts();
  QCOMPARE(dialog.windowTitle(), "Borrar Base");
  QCOMPARE(dialog.BitBtnCancel->text(), "Cancelar");
  QCOMPARE(dialog.BitBtnOk->text(), "Vale");

  auto* files = f.w->findChild<TDeleteFilesMain*>();
  QVERIFY(files);
  QCOMPARE(files->windowTitle(), "Delete Files");
  QStringList texts;
  for (QLabel* l : {files->LabelSure, files->LabelPermanently, files->LabelNotTrash, files->LabelUseTrash})
    texts << l->text();
  QCOMPARE(texts, (QStringList{"You Sure?", "This Option Deletes Files and Folders Permanently!",
                               "( Not Going to Trash )",
                               "Use Drag and Drop or Context Menu to Delete to the Trash"}));
  // Each button closes the form with its own answer: Cancel, the trash, or (Ok) the permanent deletion.
  const std::pair<QPushButton*, int> kAnswers[] = {{files->BitBtnCancel, TDeleteFilesMain::kCancel},
                                                   {files->BitBtnTrash, TDeleteFilesMain::kTrash},
                                                   {files->BitBtnOk, TDeleteFilesMain::kPermanent}};
  for (const auto& [button, answer] : kAnswers) {
    // Ask blocks until the form closes, so the click is queued first and arrives while the form is
    // open.
    QTimer::singleShot(0, button, &QPushButton::click);
    QCOMPARE(files->Ask(3, false), answer);
    QVERIFY(!files->isVisible());
  }
}

// The check skips such a row without a word: the row's tooltip says why, on every cell, below the
// cell's own text; a working schedule and a row without one add nothing about the schedule.
void ScheduleDeleteTest::aScheduleThatCannotWorkSaysSoInTheRowsTooltip() {
  Fixture f;
  const int64_t later = NowUnixSeconds() + 86400;
  f.Add("empty every", false, later, "");
  f.Add("negative every", false, later, "-3");
  f.Add("zero every", false, later, "0");
  f.Add("every hour", false, later, "1");
  f.Add("no schedule", false, std::nullopt, "");
  struct Case {
    int row;
    const char* says;  // nullptr: nothing added
  };
  // Rows follow the order of the Add calls above. The message quotes the Every value as stored, so
  // an empty one shows as "".
  const Case cases[] = {{0, "can never run: its Every \"\""},
                        {1, "can never run: its Every \"-3\""},
                        {2, "runs again at every check"},
                        {3, nullptr},
                        {4, nullptr}};
  IndexDbModel* model = f.w->IndexDb();
  for (const Case& c : cases) {
    const QString title = QString::fromStdString(model->Rows().at(size_t(c.row)).NameDatabase);
    for (int column : {0, 3, 10}) {
      const QString tip = model->index(c.row, column).data(Qt::ToolTipRole).toString();
      const QString shown = model->index(c.row, column).data(Qt::DisplayRole).toString();
      if (!c.says) {
        // The disk's state may follow the cell's text; no word about the schedule may.
        QVERIFY2(tip.startsWith(shown), qPrintable(title + ": " + tip));
        // A row with no complaint of its own is checked against the phrases of all the others.
        for (const Case& other : cases)
          if (other.says) QVERIFY2(!tip.contains(other.says), qPrintable(title + ": " + tip));
        continue;
      }
      QVERIFY2(tip.contains(c.says) && tip.startsWith(shown), qPrintable(title + ": " + tip));
    }
  }
}

// Supplies main with a QApplication. The class is declared in a .cpp file, so its moc output has
// to be included below for the test to link.
QTEST_MAIN(ScheduleDeleteTest)
#include "schedule_delete_test.moc"
