// The window side of indexing: the Index button's run, its Stop from inside the walk, closing during
// a run, the progress display, the busy rules of the database buttons and the New/Edit dialogs.
// Every run walks a small real tree in a temporary folder; the disks come from a fake inventory.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "../fake_inventory.h"
#include "core/registry.h"
#include "core/unix_time.h"
#include "dialogs/edit_db_main.h"
#include "dialogs/new_db_main.h"
#include "dialogs/stop_notice.h"
#include "indexing/database_form.h"
#include "indexing/indexing_run.h"
#include "kit/lamp.h"
#include "main_window.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/search_db_model.h"
#include "pages/tree_browser.h"
#include "shell/boot.h"
#include "window_fixture.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

constexpr int kFolders = 30;
constexpr int kFilesPerFolder = 4;
constexpr int kTreeItems = kFolders * (kFilesPerFolder + 1);  // every folder and every file is an item

// A window with its dialogs over a temporary program folder, and a tree to index.
struct Fixture : WindowWithDialogs {
  QTemporaryDir tree;

  Fixture() : WindowWithDialogs(Delete::kNoDialogs) {
    QDir root(tree.path());
    for (int d = 0; d < kFolders; ++d) {
      const QString folder = QString("d%1").arg(d, 2, 10, QChar('0'));
      root.mkdir(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        QFile file(root.filePath(folder + QString("/f%1.txt").arg(f)));
        file.open(QIODevice::WriteOnly);
        file.write("x");
      }
    }
    w->show();
  }

  void AddDatabase(const std::string& title, bool checked) {
    DatabaseForm form;
    form.title = title;
    form.include_text = tree.path().toStdString();
    auto entry =
        NewDatabaseEntry(form, w->IndexDb()->rowCount() + 1, NowUnixSeconds(), w->Inventory(), w->Words());
    QVERIFY(entry.ok());
    w->IndexDb()->AppendRow(*entry);
    w->IndexDb()->SetChecked(w->IndexDb()->rowCount() - 1, checked);
  }
  QString Shown(int r, int column) const { return w->IndexDb()->index(r, column).data().toString(); }
  QPushButton* IndexButton() const { return Child<QPushButton>(*w, "BitBtnIndexDB"); }
  QString Registry() const { return home.dir.filePath("databases/Databases.ini"); }
  QString ItemFile(int r) const {
    return home.dir.filePath("databases/" + QString::fromStdString(Row(r).RealName) + ".dbt");
  }
};

// Closes every modal dialog that appears while it lives, noting its objectName and text.
struct ModalCloser {
  QTimer timer;
  QStringList seen;
  ModalCloser() {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      auto* box = qobject_cast<QMessageBox*>(modal);
      seen << (box ? box->text() : modal->objectName());
      modal->close();
    });
    timer.start();
  }
};

int ItemLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return int(f.readAll().count('\n')) - 1;  // less the header line
}

}  // namespace

class IndexRunTest : public QObject {
  Q_OBJECT
 private slots:
  void indexWithNoRowCheckedDoesNothing();
  void fullRunFillsTheRowAndTheRegistry();
  void stopInTheWalkKeepsThePartialIndex();
  void closeDuringRunStopsAndRecords();
  void busyRulesShowTheNotices();
  void newAndEditHoldTheScheduleWhileOpen();
  void differentDiskIsRecorded();
  void anotherProcesssRunShowsItsOutcome();
  void unwritableDatabasesFolderIsReported();
  void eachDatabaseShowsItsNameFromItsStart();
  void stopBeforeADatabaseLeavesNoRowWorking();
  void theBrowserShowsNothingOfTheDatabaseBeingWritten();
};

// The Database panel and the row's working status come with the database's start, not with the
// first tick of TimerIndex (which a small database never meets).
void IndexRunTest::eachDatabaseShowsItsNameFromItsStart() {
  Fixture f;
  f.AddDatabase("First", true);
  f.AddDatabase("Second", true);
  f.w->TimerIndex()->setInterval(24 * 3600 * 1000);  // no tick during this run
  QSet<QString> panels, working;
  PumpWatcher pump([&](int) {
    if (f.w->CurrentIndexName().empty()) return;  // between databases
    panels << Child<QLabel>(*f.w, "PanelDatabaseDB")->text();
    for (int r = 0; r < 2; ++r)
      if (f.Shown(r, 23) == "09") working << f.Shown(r, 3) + "|" + f.Shown(r, 2);
  });
  f.IndexButton()->click();
  QCOMPARE(panels, (QSet<QString>{" Database: First", " Database: Second"}));
  QCOMPARE(working, (QSet<QString>{"First|Working ...", "Second|Working ..."}));
  QCOMPARE(f.Row(0).Status, "Completed");
  QCOMPARE(f.Row(1).Status, "Completed");
}

// A Stop in the event pump right before the second database: the first is recorded, the second
// shows what it showed before (it was never started), also after a progress tick marked it.
void IndexRunTest::stopBeforeADatabaseLeavesNoRowWorking() {
  Fixture f;
  f.AddDatabase("First", true);
  f.AddDatabase("Second", true);
  bool stopped = false;
  PumpWatcher pump([&](int) {
    if (stopped || f.Row(0).TypeStatus != "08") return;  // the first is done: the pump before the second
    f.w->Run().timer_phase = false;
    f.w->Index()->TimerIndexTimer();
    stopped = f.Shown(1, 23) == "09";  // the tick showed the second row working
    f.IndexButton()->click();
  });
  f.IndexButton()->click();
  QVERIFY(stopped);
  QCOMPARE(f.Shown(0, 2), "Completed");
  QCOMPARE(f.Shown(1, 2), "Queued");
  QCOMPARE(f.Shown(1, 23), "01");
  QVERIFY(!QFile::exists(f.ItemFile(1)));
  QCOMPARE(f.SavedRows().at(1).TypeStatus, "01");
}

// While a database's files are being replaced the tree browser shows nothing of it, and a database
// already done in the same run browses as usual.
void IndexRunTest::theBrowserShowsNothingOfTheDatabaseBeingWritten() {
  Fixture f;
  f.AddDatabase("First", true);
  f.AddDatabase("Second", true);
  f.IndexButton()->click();  // both have their files now
  QCOMPARE(f.Row(1).Status, "Completed");
  f.w->Index()->Browser().SetTreeViewOn(true);
  auto* tree = Child<QTreeWidget>(*f.w, "TreeViewDB");
  auto focus = [&](int row) {
    Child<QTreeView>(*f.w, "VSTIndexDB")->setCurrentIndex(f.w->IndexDb()->index(row, 3));
    QCoreApplication::processEvents();  // the browser follows the focus through a queued call
  };
  focus(1);
  QVERIFY(tree->topLevelItemCount() > 0);
  focus(0);  // so that the focus moves to the second database during the run

  int while_written = -1, done_one = -1;
  bool inside = false;
  PumpWatcher pump([&](int) {
    if (inside || while_written >= 0 || f.w->CurrentIndexName() != f.Row(1).RealName) return;
    inside = true;
    focus(1);
    while_written = tree->topLevelItemCount();
    focus(0);
    done_one = tree->topLevelItemCount();
    inside = false;
  });
  f.IndexButton()->click();
  QCOMPARE(while_written, 0);
  QVERIFY(done_one > 0);
  focus(1);
  QVERIFY(tree->topLevelItemCount() > 0);
}

void IndexRunTest::indexWithNoRowCheckedDoesNothing() {
  Fixture f;
  f.AddDatabase("Tree", false);
  f.IndexButton()->click();
  QCOMPARE(f.IndexButton()->text(), "Index");
  QVERIFY(!f.w->Run().indexing);
  QVERIFY(!QFile::exists(f.Registry()));
  QVERIFY(!QFile::exists(f.ItemFile(0)));
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->TimerIndex()->isActive());
  QCOMPARE(f.Row(0).Status, "");
}

void IndexRunTest::fullRunFillsTheRowAndTheRegistry() {
  Fixture f;
  f.AddDatabase("Tree", true);
  QCOMPARE(f.w->SearchDb()->rowCount(), 0);
  struct Seen {
    bool indexing = true, lamp = true, timers = true;
    QString button, row_status, database_panel, item_panel;
    std::string index_name;
  } seen;
  PumpWatcher pump([&](int n) {
    seen.indexing &= f.w->Run().indexing;
    if (n > 1) seen.lamp &= f.w->ProgressBarIndex()->Working();  // turn 1 is the click's own, before the lamp
    seen.timers &= f.w->TimerIndex()->isActive() && !f.w->TimerScheduled()->isActive();
    seen.button = f.IndexButton()->text();
    if (n == 10) {
      f.w->Run().timer_phase = false;
      f.w->Index()->TimerIndexTimer();                         // a progress tick in the middle of the walk
      seen.row_status = f.Shown(0, 2) + "|" + f.Shown(0, 23);  // Status, TypeStatus as the grid shows them
      seen.database_panel = Child<QLabel>(*f.w, "PanelDatabaseDB")->text();
      seen.item_panel = Child<QLabel>(*f.w, "PanelFileDB")->text();
      seen.index_name = f.w->CurrentIndexName();
    }
  });
  f.IndexButton()->click();
  QVERIFY(pump.turns > kFolders);
  QVERIFY(seen.indexing && seen.lamp && seen.timers);
  QCOMPARE(seen.button, "Stop Index");
  QCOMPARE(seen.row_status, "Working ...|09");
  QCOMPARE(seen.database_panel, " Database: Tree");
  QVERIFY2(seen.item_panel.startsWith(" Item: ") && seen.item_panel.size() > 8, qPrintable(seen.item_panel));
  QCOMPARE(seen.index_name, f.Row(0).RealName);

  // At rest again.
  QCOMPARE(f.IndexButton()->text(), "Index");
  QVERIFY(!f.w->Run().indexing && !f.w->ProgressBarIndex()->Working());
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->TimerIndex()->isActive());
  QVERIFY(f.w->CurrentIndexName().empty());
  QCOMPARE(Child<QLabel>(*f.w, "PanelIndexedDB")->text(), " Indexed: ");
  QCOMPARE(Child<QLabel>(*f.w, "PanelFileDB")->text(), " Item: ");
  QCOMPARE(Child<QLabel>(*f.w, "PanelTimeDB")->text(), " Time: ");
  QCOMPARE(Child<QLabel>(*f.w, "PanelDatabaseDB")->text(), " Database: ");

  const TDatabaseEntry& row = f.Row(0);
  QCOMPARE(row.Status, "Completed");
  QCOMPARE(row.TypeStatus, "08");
  QCOMPARE(row.TotalItems, std::to_string(kTreeItems));
  QCOMPARE(row.Items, std::to_string(kTreeItems));
  QCOMPARE(ItemLines(f.ItemFile(0)), kTreeItems);
  const qint64 size =
      QFileInfo(f.ItemFile(0)).size() + QFileInfo(QString(f.ItemFile(0)).replace(".dbt", ".prt")).size();
  QCOMPARE(row.SizeDatabase, std::to_string(size));
  QVERIFY(!row.DatabaseSize.empty() && row.DatabaseSize != "0");
  QCOMPARE(f.w->SearchDb()->rowCount(), 1);

  const auto saved = f.SavedRows();
  QCOMPARE(saved.size(), size_t(1));
  QCOMPARE(saved[0].LastUpdate, row.LastUpdate);
  QCOMPARE(saved[0].TotalItems, std::to_string(kTreeItems));
}

void IndexRunTest::stopInTheWalkKeepsThePartialIndex() {
  Fixture f;
  f.AddDatabase("First", true);
  f.AddDatabase("Second", true);
  struct AfterStop {
    bool indexing = true, timer_index = true, timer_scheduled = false;
    QString button;
  } after_stop;
  PumpWatcher pump([&](int n) {
    if (n != 8) return;
    f.IndexButton()->click();  // the Stop, from inside the walk
    after_stop = {f.w->Run().indexing, f.w->TimerIndex()->isActive(), f.w->TimerScheduled()->isActive(),
                  f.IndexButton()->text()};
  });
  f.IndexButton()->click();
  QVERIFY(!after_stop.indexing && !after_stop.timer_index && after_stop.timer_scheduled);
  QCOMPARE(after_stop.button, "Index");

  // Never indexed before: the database keeps what the walk found, and says "Stopped".
  const int items = std::stoi(f.Row(0).TotalItems);
  QVERIFY2(items > 0 && items < kTreeItems, f.Row(0).TotalItems.c_str());
  QCOMPARE(f.Row(0).Status, std::string("Stopped"));
  QCOMPARE(f.Row(0).TypeStatus, std::string("03"));
  QCOMPARE(ItemLines(f.ItemFile(0)), items);
  QCOMPARE(f.Row(1).Status, "Queued");  // the rest of the run was skipped
  QVERIFY(!QFile::exists(f.ItemFile(1)));
  QCOMPARE(f.IndexButton()->text(), "Index");
  QVERIFY(!f.w->Run().indexing && f.w->TimerScheduled()->isActive());
  QCOMPARE(f.SavedRows().at(0).TotalItems, f.Row(0).TotalItems);

  // Indexed whole, then stopped half-way: the whole pair and its count stay.
  f.w->IndexDb()->SetChecked(1, false);
  f.IndexButton()->click();
  QCOMPARE(f.Row(0).TotalItems, std::to_string(kTreeItems));
  QFile whole(f.ItemFile(0));
  QVERIFY(whole.open(QIODevice::ReadOnly));
  const QByteArray pair = whole.readAll();
  whole.close();
  pump.turns = 0;
  f.IndexButton()->click();
  QCOMPARE(f.Row(0).Status, std::string("Stopped"));
  QCOMPARE(f.Row(0).TotalItems, std::to_string(kTreeItems));
  QVERIFY(whole.open(QIODevice::ReadOnly));
  QCOMPARE(whole.readAll(), pair);
  QCOMPARE(f.SavedRows().at(0).TotalItems, std::to_string(kTreeItems));
  const QStringList left = QDir(f.home.dir.filePath("databases")).entryList({"*.tmp-*"}, QDir::Files);
  QCOMPARE(left, QStringList{});
}

void IndexRunTest::closeDuringRunStopsAndRecords() {
  Fixture f;
  f.AddDatabase("Tree", true);
  bool closed = false, indexing_after_close = true;
  PumpWatcher pump([&](int n) {
    if (n != 8) return;
    ModalCloser prompts;  // there must be none
    closed = f.w->close();
    indexing_after_close = f.w->Run().indexing;
    QCOMPARE(prompts.seen, QStringList{});
  });
  f.IndexButton()->click();
  QVERIFY(closed && !indexing_after_close);
  QVERIFY(!f.w->isVisible());
  QCOMPARE(f.Row(0).Status, std::string("Stopped"));
  const int items = std::stoi(f.Row(0).TotalItems);
  QVERIFY(items > 0 && items < kTreeItems);
  QCOMPARE(f.SavedRows().at(0).TotalItems, f.Row(0).TotalItems);
}

// During a run the database buttons and the header show "Please, Stop Index" and the walk goes on
// afterwards; during a search every one of them, Index included, shows "Please, Stop Search".
void IndexRunTest::busyRulesShowTheNotices() {
  Fixture f;
  f.AddDatabase("Tree", true);
  auto* grid = Child<QTreeView>(*f.w, "VSTIndexDB");
  grid->selectionModel()->select(f.w->IndexDb()->index(0, 1),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QStringList during_run;
  bool schedule_held = true, menu_flag_low = true;
  PumpWatcher pump([&](int n) {
    if (n != 5) return;
    ModalCloser closer;
    Child<QPushButton>(*f.w, "BitBtnNewDB")->click();
    Child<QPushButton>(*f.w, "BitBtnEditDB")->click();
    f.w->Index()->VSTIndexDBHeaderClick(2, Qt::LeftButton);
    during_run = closer.seen;
    schedule_held = !f.w->TimerScheduled()->isActive();
    menu_flag_low = !f.w->Run().index_menu_dialog;
  });
  f.IndexButton()->click();
  QCOMPARE(during_run, (QStringList{"StopIndexMain", "StopIndexMain", "StopIndexMain"}));
  QVERIFY(schedule_held && menu_flag_low);
  QCOMPARE(f.Row(0).TotalItems, std::to_string(kTreeItems));  // the walk went on after the notices

  pump.timer.stop();
  f.w->Run().search = true;
  {
    ModalCloser closer;
    for (const char* button : {"BitBtnNewDB", "BitBtnEditDB", "BitBtnIndexDB"}) {
      Child<QPushButton>(*f.w, button)->click();
      QTRY_COMPARE(closer.seen.size(), 1);
      QCOMPARE(closer.seen.takeFirst(), "StopSearchMain");
    }
  }
  QVERIFY(!f.w->Run().indexing);
  QCOMPARE(f.IndexButton()->text(), "Index");
  f.w->Run().search = false;
}

void IndexRunTest::newAndEditHoldTheScheduleWhileOpen() {
  Fixture f;
  struct Open {
    QString dialog;
    bool timer_scheduled = true, menu_flag = false;
  } open;
  int fills_run = 0;  // how many fill_and timers have fired
  auto fill_and = [&](const char* title, const QString& folder, bool ok) {
    QTimer::singleShot(0, f.w.get(), [&, title, folder, ok] {
      ++fills_run;
      auto* dialog = qobject_cast<DatabaseDialogBase*>(QApplication::activeModalWidget());
      if (!dialog) return;
      open = {dialog->objectName(), f.w->TimerScheduled()->isActive(), f.w->Run().index_menu_dialog};
      dialog->EditDBTitle->setText(title);
      if (!folder.isEmpty()) dialog->MemoInclFolder->setPlainText(folder);
      (ok ? dialog->BitBtnOk : dialog->BitBtnCancel)->click();
    });
  };

  fill_and("Cancelled", f.tree.path(), false);
  Child<QPushButton>(*f.w, "BitBtnNewDB")->click();
  QCOMPARE(open.dialog, "NewDBMain");
  QVERIFY(!open.timer_scheduled && open.menu_flag);
  QCOMPARE(f.w->IndexDb()->rowCount(), 0);
  QVERIFY(!QFile::exists(f.Registry()));
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->Run().index_menu_dialog);

  fill_and("Photos", f.tree.path(), true);
  Child<QPushButton>(*f.w, "BitBtnNewDB")->click();
  QCOMPARE(f.w->IndexDb()->rowCount(), 1);
  QCOMPARE(f.Row(0).NameDatabase, "Photos");
  QCOMPARE(f.Row(0).Status, "Queued");
  QCOMPARE(f.Row(0).ID, "<ROOT-UUID>");
  QCOMPARE(f.SavedRows().size(), size_t(1));
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->Run().index_menu_dialog && !f.w->Run().registry_changed);

  // Edit opens only on a selected row.
  open = {};
  fill_and("Never", QString(), true);
  Child<QPushButton>(*f.w, "BitBtnEditDB")->click();
  QTRY_COMPARE(fills_run, 3);  // the fill found no dialog to fill
  QCOMPARE(open.dialog, "");
  QCOMPARE(f.Row(0).NameDatabase, "Photos");

  Child<QTreeView>(*f.w, "VSTIndexDB")
      ->selectionModel()
      ->select(f.w->IndexDb()->index(0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  fill_and("Pictures", QString(), true);
  Child<QPushButton>(*f.w, "BitBtnEditDB")->click();
  QCOMPARE(open.dialog, "EditDBMain");
  QVERIFY(!open.timer_scheduled && open.menu_flag);
  QCOMPARE(f.Row(0).NameDatabase, "Pictures");
  QCOMPARE(f.SavedRows().at(0).NameDatabase, "Pictures");
  QCOMPARE(f.w->SearchDb()->rowCount(), 0);  // nothing indexed yet
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->Run().index_menu_dialog);
}

void IndexRunTest::differentDiskIsRecorded() {
  Fixture f;
  f.AddDatabase("Camera", true);
  f.inventory->disks[0].serial = "ANOTHER-CARD";
  f.inventory->disks.push_back({"/media/card", "ROOT-UUID"});  // the recorded disk, elsewhere
  f.IndexButton()->click();
  QCOMPARE(f.Row(0).Status, std::string("Error: Different Disk"));
  QCOMPARE(f.Row(0).TypeStatus, "05");
  QCOMPARE(f.Row(0).TotalItems, "0");
  QVERIFY(!QFile::exists(f.ItemFile(0)));
  QCOMPARE(f.SavedRows().at(0).TotalItems, "0");
  QCOMPARE(f.IndexButton()->text(), "Index");

  // The recorded disk mounted nowhere, while the folder holds the files of the disk now there.
  f.inventory->disks.pop_back();
  f.IndexButton()->click();
  QCOMPARE(f.Row(0).Status, std::string("Error: Different Disk"));
  QVERIFY(!QFile::exists(f.ItemFile(0)));

  // The folder left empty, as an unplugged disk leaves its mount point.
  QVERIFY(QDir(f.tree.path()).removeRecursively());
  QVERIFY(QDir().mkpath(f.tree.path()));
  f.IndexButton()->click();
  QCOMPARE(f.Row(0).Status, std::string("Error: Path not Found"));
  QCOMPARE(f.Row(0).TypeStatus, "06");
  QVERIFY(!QFile::exists(f.ItemFile(0)));
}

// Another process (qel index, a scheduled run in a second window) indexes a database this window
// shows: at its next look at the registry the row says how that run ended. A row whose last outcome
// did not change keeps the word the window gave it (here: none, the user unticked it).
void IndexRunTest::anotherProcesssRunShowsItsOutcome() {
  Fixture f;
  f.AddDatabase("One", true);
  f.AddDatabase("Two", true);
  f.IndexButton()->click();
  QCOMPARE(f.Row(0).Status, std::string("Completed"));
  QCOMPARE(f.Row(1).Status, std::string("Completed"));
  f.w->IndexDb()->SetChecked(1, false);
  QCOMPARE(f.Row(1).Status, std::string());

  // The other process shares nothing with the window but the databases folder.
  auto other_run = [&](int stop_at_test) {
    auto load = ReadDataBases(f.w->Folders().databases, f.w->Words());
    QVERIFY(load.ok());
    IndexingRun run(f.w->Folders(), *f.inventory, f.w->Words());
    IndexRunOptions only;
    only.only_rows = {0};
    IndexRunHooks hooks;
    int tests = 0;
    hooks.stop_requested = [&] { return ++tests == stop_at_test; };
    run.Run(load->rows, only, hooks);
  };
  other_run(2);  // stopped in its walk: the old index stays, "Stopped"
  QVERIFY(f.w->RefreshRegistry());
  QCOMPARE(f.Row(0).Status, std::string("Stopped"));
  QCOMPARE(f.Row(0).TypeStatus, "03");
  QCOMPARE(f.Row(1).Status, std::string());

  QVERIFY(QDir(f.tree.path()).removeRecursively());
  other_run(0);
  QVERIFY(f.w->RefreshRegistry());
  QCOMPARE(f.Row(0).Status, std::string("Error: Path not Found"));

  QVERIFY(QDir().mkpath(f.tree.path() + "/again"));
  other_run(0);
  QVERIFY(f.w->RefreshRegistry());
  QCOMPARE(f.Row(0).Status, std::string("Completed"));
  QCOMPARE(f.Row(0).TotalItems, "1");
  QCOMPARE(f.Row(1).Status, std::string());
}

// The databases folder is a plain file here: neither the index nor the registry can be written. The
// user is told which files and why, the window returns to rest and the row does not stay "Working".
void IndexRunTest::unwritableDatabasesFolderIsReported() {
  Fixture f;
  QFile blocker(f.home.dir.filePath("databases"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  f.AddDatabase("Tree", true);
  f.AddDatabase("Also", true);
  QStringList statuses;
  PumpWatcher pump([&](int) {
    f.w->Index()->TimerIndexTimer();
    statuses << f.Shown(0, 23);
  });
  ModalCloser closer;
  f.IndexButton()->click();
  QVERIFY(statuses.contains("09"));
  QVERIFY(!f.w->Run().indexing);
  QCOMPARE(f.IndexButton()->text(), "Index");
  QVERIFY(f.w->TimerScheduled()->isActive() && !f.w->TimerIndex()->isActive());
  QCOMPARE(f.Shown(0, 23), "01");  // back to what it showed before its turn
  QCOMPARE(f.Shown(1, 23), "01");
  QTRY_VERIFY(!closer.seen.isEmpty());  // the registry write failed: said once, by the window
  QVERIFY(closer.seen.first().contains("could not be saved"));
  auto* box = f.w->findChild<QMessageBox*>("IndexErrors");
  QVERIFY(box);
  QVERIFY(!box->isModal());
  const QString details = box->informativeText();
  QVERIFY2(details.contains("Tree: ") && details.contains("Also: "), qPrintable(details));
  QVERIFY2(details.contains(f.home.dir.filePath("databases/")) && details.contains("Not a directory"),
           qPrintable(details));
}

QTEST_MAIN(IndexRunTest)
#include "index_run_test.moc"
