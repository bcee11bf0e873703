// What the user does with the hits, driven in the window: the results bar's buttons, the context
// menu, the shortcuts of the list, dragging rows out, and the files on disk afterwards. The hits
// are real files in temporary folders ("disks"), one database of them absent.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

#include "dialogs/delete_files_main.h"
#include "kit/file_url.h"
#include "pages/found_file_model.h"
#include "pages/index_page.h"
#include "pages/tree_browser.h"
#include "search_test_support.h"
#include "shell/settings_apply.h"
#include "shell/setup_main.h"
#include "shell/shell_dialogs.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

// A folder standing for a connected disk; its path ends in "/".
struct Disk {
  // Must stay declared before path, whose initializer reads it. The folder and what was put in it
  // are removed when the Disk is destroyed.
  QTemporaryDir dir;
  // The closing "/" lets Put, Read and Has join a name straight on, and makes the string equal to
  // the folder text the hits carry.
  std::string path = dir.path().toStdString() + "/";
  void Put(const std::string& name, const QByteArray& content) { WriteText(Q(path + name), content); }
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  // A file that cannot be opened reads as "<missing>", so a failed comparison says so, and an
  // absent file is not mistaken for an empty one.
  QByteArray Read(const std::string& name) const {
    QFile f(Q(path + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  bool Has(const std::string& name) const { return QFileInfo::exists(Q(path + name)); }
};

// Ends in "/" like Disk::path, so a full path is again folder plus name. No Disk stands behind it,
// and the tests count on the folder not existing.
const char* const kAbsent = "/nonexistent-quelstor-disk/";

// The window after a search of "*" over three databases: DiskA (one.txt, two.txt, the folder sub),
// DiskB (three.log) and Gone, whose disk is absent (lost.txt).
struct Scene {
  // a and b are the connected disks, dest answers the question for a target folder, and data_home
  // holds the trash. Members are destroyed in reverse order, so these folders outlive the window
  // that works on them.
  Disk a, b, dest, data_home;
  // Declared before w, which is built from its folders, so that the window goes first.
  std::unique_ptr<SearchHome> home;
  std::unique_ptr<TQELMain> w;
  QTreeView* view = nullptr;
  QList<QUrl> opened;
  int open_many_asked = 0;

  Scene() {
    a.Put("one.txt", "1");
    a.Put("two.txt", "22");
    a.Put("sub/inner.txt", "i");
    b.Put("three.log", "333");
    // The sizes equal the lengths written above (1, 2 and 3 bytes), so the files start out as
    // indexed. sub/inner.txt is on the disk but not among the hits: it can reach a target only by
    // copying the folder sub from the disk.
    home = std::make_unique<SearchHome>(std::vector<Database>{
        {"DiskA", "diskaaaaaaaaa", a.path, {{"one.txt", 'a', 1}, {"two.txt", 'a', 2}, {"sub", 'f', 0}}},
        {"DiskB", "diskbbbbbbbbb", b.path, {{"three.log", 'a', 3}}},
        {"Gone", "diskccccccccc", kAbsent, {{"lost.txt", 'a', 5}}}});
    w = std::make_unique<TQELMain>(home->Folders());
    w->Index()->CreateDeleteDialogs();
    LoadAtStartUp(*w);
    // Takes the place of the desktop's opener: URLs are collected and reported as opened, so no
    // outside program starts. The lambda holds this, so the Scene must stay where it was built.
    w->Search()->SetUrlOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    // A reference, so the answers set here are the ones the page uses. Without them a question
    // would need someone to answer it; single tests replace them with their own.
    SearchPage::ActionQuestions& q = w->Search()->Questions();
    q.destination_folder = [this] { return QString::fromStdString(dest.path); };
    q.open_many = [this](int) {
      ++open_many_asked;
      return false;
    };
    // The desktop trash lies in the folder Trash under XDG_DATA_HOME. Pointing it at a temporary
    // folder keeps deletions out of the user's real trash, so it has to be set before any test
    // deletes.
    qputenv("XDG_DATA_HOME", data_home.dir.path().toUtf8());
    w->resize(1200, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The databases are chosen before the search is started. Together they give the five hits the
    // tests count: three from DiskA, one from DiskB and one from Gone.
    w->Search()->BitBtnAllDBClick();
    Child<QComboBox>(*w, "ComboTypeYourSearch")->setEditText("*");
    Child<QPushButton>(*w, "BitBtnSearch")->click();
    view = Child<QTreeView>(*w, "VSTSelectFilesINFO");
  }
  // This body runs before the members are destroyed, so w still exists when its message boxes are
  // looked up and closed.
  ~Scene() { CloseSummaries(); }

  FoundFileModel& Model() const { return *w->SelectFiles(); }
  // Gives the first row with exactly this name, or -1. Rows shift when hits are taken out, so the
  // tests look a row up again instead of keeping its number.
  int RowOf(const std::string& name) const {
    const auto& rows = Model().Rows();
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r].Name == name) return static_cast<int>(r);
    return -1;
  }
  // Sorted, so that a comparison tells which hits are left whatever order the grid shows them in.
  QStringList Names() const {
    QStringList names;
    for (const TFoundFile& f : Model().Rows()) names << QString::fromStdString(f.Name);
    names.sort();
    return names;
  }
  // Replaces the selection with the named hits; the last one named also becomes the current row.
  void Select(std::initializer_list<const char*> names) {
    view->clearSelection();
    for (const char* n : names) {
      const int r = RowOf(n);
      QVERIFY2(r >= 0, n);
      // Select adds to what earlier turns of the loop chose, and Rows widens the one cell to its
      // whole row, which selectedRows() needs to count it.
      view->selectionModel()->select(Model().index(r, 1),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
      // NoUpdate moves the current row without touching the selection built so far.
      view->selectionModel()->setCurrentIndex(Model().index(r, 1), QItemSelectionModel::NoUpdate);
    }
  }
  QPushButton* Button(const char* name) const { return Child<QPushButton>(*w, name); }
  // The texts of the summaries shown so far; they are closed.
  QStringList CloseSummaries() {
    QStringList texts;
    for (QMessageBox* box : w->findChildren<QMessageBox*>("FileActionSummary")) {
      texts << box->text();
      // A closed box can still be a child of the window. With its name changed, the next call does
      // not find it and report the same text twice.
      box->setObjectName("");
      box->close();
    }
    return texts;
  }
  // Reading also closes the boxes, so each call gives only the summaries shown since the last one.
  // Keep the result in a variable if it is checked more than once.
  QString Summary() { return CloseSummaries().join("\n---\n"); }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    view->setFocus();
    QTest::keyClick(view, static_cast<Qt::Key>(key), mods);
  }
};

}  // namespace

// Each slot builds its own Scene, with new folders, window and search, so files changed by one
// test are not seen by the next. The clipboard and the environment belong to the whole process,
// and are cleared or set anew where they matter.
class ResultsActionsTest : public QObject {
  Q_OBJECT
 private slots:
  void barIsShownAndSelects();
  void openGivesOneWindowPerFolderAndAsksAboveTen();
  void clipboardAndCtrlCCopyFullPaths();
  void copyAsksOnConflictAndNamesEveryFailure();
  void moveTakesRowsOutAndMarksTheirDatabases();
  void deleteGoesToTheTrashThroughTheForm();
  void permanentDeletionNeedsASecondChoice();
  void exportWritesCsvThatPythonReadsBack();
  void contextMenuActions();
  void showInDatabaseTreeSelectsDatabaseAndFolder();
  void dragCarriesFilesOrPaths();
  void setupSwitchHidesTheBarAndQelIniKeepsIt();
};

void ResultsActionsTest::barIsShownAndSelects() {
  Scene s;
  QCOMPARE(s.Model().rowCount(), 5);
  auto* bar = Child<QWidget>(*s.w, "PanelButtonFiles");
  QVERIFY(bar->isVisible());
  QVERIFY(bar->isEnabled());
  s.Button("BitBtnAllFiles")->click();
  QCOMPARE(s.view->selectionModel()->selectedRows().size(), 5);
  // Trimmed because the label's text is padded for display; only the wording and the count matter
  // here.
  QCOMPARE(Child<QLabel>(*s.w, "PanelSelectedFiles")->text().trimmed(), QString("Selected: 5"));
  s.Button("BitBtnNoneFiles")->click();
  QVERIFY(!s.view->selectionModel()->hasSelection());
  // Starts from the empty selection just checked, so the five rows must come from the shortcut and
  // not from the button clicked before.
  s.Key(Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(s.view->selectionModel()->selectedRows().size(), 5);
  s.w->Search()->SetResultsBarOn(false);
  QVERIFY(!bar->isVisible());
  s.w->Search()->SetResultsBarOn(true);
  QVERIFY(bar->isVisible());
}

void ResultsActionsTest::openGivesOneWindowPerFolderAndAsksAboveTen() {
  Scene s;
  s.Select({"one.txt", "two.txt", "three.log"});
  s.Button("BitBtnOpenFiles")->click();
  // Three files are selected, but one.txt and two.txt share a folder.
  QCOMPARE(s.opened.size(), 2);  // DiskA and DiskB, once each
  QStringList paths;
  for (const QUrl& u : s.opened) paths << QString::fromStdString(BytesOfFileUrl(u));
  paths.sort();
  QStringList expected{QString::fromStdString(s.a.path), QString::fromStdString(s.b.path)};
  expected.sort();
  QCOMPARE(paths, expected);
  QCOMPARE(s.open_many_asked, 0);

  // Twelve hits in twelve folders are asked first; the answer "no" opens nothing.
  std::vector<TFoundFile> many;
  // Copies of the first hit that differ only in Folder. It is the number of different folders, not
  // of files, that has to pass the limit, and these folders need not exist.
  for (int i = 0; i < 12; ++i) {
    TFoundFile f = s.Model().Rows()[0];
    f.Folder = "/folder" + std::to_string(i) + "/";
    many.push_back(f);
  }
  s.Model().AppendRows(many);
  // Still holds the two URLs of the first click, which would make the isEmpty check below fail.
  s.opened.clear();
  s.Button("BitBtnAllFiles")->click();
  s.Button("BitBtnOpenFiles")->click();
  QCOMPARE(s.open_many_asked, 1);
  QVERIFY(s.opened.isEmpty());
}

void ResultsActionsTest::clipboardAndCtrlCCopyFullPaths() {
  Scene s;
  s.Select({"one.txt", "lost.txt"});
  const QString one = QString::fromStdString(s.a.path + "one.txt");
  const QString lost = QString(kAbsent) + "lost.txt";
  // The button, the shortcut and the menu action must leave the same content, so one set of checks
  // serves all three.
  for (int way = 0; way < 3; ++way) {
    // Without this, a way that copied nothing would pass on what the way before it left.
    QApplication::clipboard()->clear();
    if (way == 0) s.Button("BitBtnClipboardFiles")->click();
    if (way == 1) s.Key(Qt::Key_C, Qt::ControlModifier);
    if (way == 2) {
      // Made without a parent, so the unique_ptr is its only owner.
      std::unique_ptr<QMenu> menu(s.w->Search()->MakeResultsMenu(nullptr));
      menu->findChild<QAction*>("ActionCopyPath")->trigger();
    }
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QStringList lines = mime->text().split('\n');
    // The order of the lines is not what is tested. The expected list has the absent path first,
    // as "/nonexistent" sorts before a temporary folder under "/tmp".
    lines.sort();
    QCOMPARE(lines, (QStringList{lost, one}));
    QStringList urls;
    // The absent file gets a URL here too, unlike in a drag, where dragCarriesFilesOrPaths expects
    // it as text only.
    for (const QUrl& u : mime->urls()) urls << QString::fromStdString(BytesOfFileUrl(u));
    urls.sort();
    QCOMPARE(urls, (QStringList{lost, one}));
  }
  std::unique_ptr<QMenu> menu(s.w->Search()->MakeResultsMenu(nullptr));
  menu->findChild<QAction*>("ActionCopyName")->trigger();
  QStringList names = QApplication::clipboard()->text().split('\n');
  names.sort();
  QCOMPARE(names, (QStringList{"lost.txt", "one.txt"}));
}

// Every hit selected, copied into a folder that already holds "one.txt": the conflict is asked once
// (Keep both), the folder is copied whole, and the absent disk is named.
void ResultsActionsTest::copyAsksOnConflictAndNamesEveryFailure() {
  Scene s;
  s.dest.Put("one.txt", "old");
  QStringList asked;
  s.w->Search()->Questions().conflict = [&](const std::string& source, const std::string&) {
    asked << QString::fromStdString(source);
    return ConflictAnswer{ConflictChoice::kKeepBoth, false};
  };
  s.Button("BitBtnAllFiles")->click();
  s.Button("BitBtnCopyFiles")->click();
  // Asked for one.txt alone: no other hit has a namesake in the target folder yet.
  QCOMPARE(asked, QStringList{QString::fromStdString(s.a.path + "one.txt")});
  QCOMPARE(s.dest.Read("one.txt"), QByteArray("old"));
  QCOMPARE(s.dest.Read("one (2).txt"), QByteArray("1"));
  QCOMPARE(s.dest.Read("two.txt"), QByteArray("22"));
  QCOMPARE(s.dest.Read("three.log"), QByteArray("333"));
  QCOMPARE(s.dest.Read("sub/inner.txt"), QByteArray("i"));
  QVERIFY(s.a.Has("one.txt"));
  const QString summary = s.Summary();
  // Counted by hits: one.txt, two.txt, three.log and the folder sub make 4, with sub counting once
  // whatever it holds. lost.txt is the fifth.
  QVERIFY2(summary.contains("Copied 4 of 5."), qPrintable(summary));
  QVERIFY2(summary.contains("disk is not connected (1)") && summary.contains(QString(kAbsent) + "lost.txt"),
           qPrintable(summary));
  QCOMPARE(s.Model().rowCount(), 5);  // a copy leaves the hits where they are

  // A file changed since the index is copied and named as changed.
  s.a.Put("two.txt", "grown");
  s.Select({"two.txt"});
  // The first copy left a two.txt with "22" in the target, so there is a conflict again. The
  // earlier answer, Keep both, would leave that file as it is; Replace lets the check below find
  // "grown" under the same name.
  s.w->Search()->Questions().conflict = [](const std::string&, const std::string&) {
    return ConflictAnswer{ConflictChoice::kReplace, false};
  };
  s.Button("BitBtnCopyFiles")->click();
  QCOMPARE(s.dest.Read("two.txt"), QByteArray("grown"));
  QVERIFY(s.Summary().contains("Changed since the index"));
}

void ResultsActionsTest::moveTakesRowsOutAndMarksTheirDatabases() {
  Scene s;
  std::remove((s.b.path + "three.log").c_str());  // vanished since the index
  s.Select({"one.txt", "three.log"});
  s.Button("BitBtnMoveFiles")->click();
  QVERIFY(!s.a.Has("one.txt"));
  QCOMPARE(s.dest.Read("one.txt"), QByteArray("1"));
  // Only the hit that was really moved leaves the list; three.log failed and keeps its row.
  QCOMPARE(s.Names(), (QStringList{"lost.txt", "sub", "three.log", "two.txt"}));
  const QString summary = s.Summary();
  QVERIFY2(summary.contains("Moved 1 of 2.") && summary.contains("Gone since the index (1)"),
           qPrintable(summary));
  // DiskB is not marked, because nothing of it was moved.
  QCOMPARE(s.w->Search()->ChangedDatabases(), std::vector<std::string>{"DiskA"});
  QVERIFY(Child<QLabel>(*s.w, "PanelFoundFiles")->toolTip().contains("DiskA"));
  // three.log is still selected after its failed move, so the user can see which hit was left.
  QCOMPARE(Child<QLabel>(*s.w, "PanelSelectedFiles")->text().trimmed(), QString("Selected: 1"));
}

void ResultsActionsTest::deleteGoesToTheTrashThroughTheForm() {
  Scene s;
  // The layout of the desktop trash: the file itself goes to files/, and a .trashinfo of the same
  // name in info/ records where it came from.
  const std::string trash = s.data_home.path + "Trash/";
  s.Select({"two.txt"});
  // The real form: its default button is the trash.
  bool default_was_trash = false;
  // Set before the key press because the form is modal: the key press does not return until the
  // form closes, and the timer fires inside the form's own event loop.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TDeleteFilesMain*>(QApplication::activeModalWidget());
    QVERIFY(form);
    default_was_trash = form->BitBtnTrash->isDefault() && !form->BitBtnOk->isDefault();
    QVERIFY(form->LabelCount->text().contains("1"));
    form->BitBtnTrash->click();
  });
  s.Key(Qt::Key_Delete);
  QVERIFY(default_was_trash);
  QVERIFY(!s.a.Has("two.txt"));
  QCOMPARE(QFile(QString::fromStdString(trash + "files/two.txt")).size(), 2);
  QFile info(QString::fromStdString(trash + "info/two.txt.trashinfo"));
  QVERIFY(info.open(QIODevice::ReadOnly));
  // The path is percent-encoded with its slashes kept. The line breaks at both ends make the match
  // cover the whole line, not a part of a longer path.
  QVERIFY(info.readAll().contains(
      QByteArray("\nPath=") + QUrl::toPercentEncoding(QString::fromStdString(s.a.path), "/") + "two.txt\n"));
  QCOMPARE(s.RowOf("two.txt"), -1);
  QVERIFY(s.Summary().contains("Moved 1 of 1 to the trash."));

  // Cancel in the form deletes nothing.
  s.Select({"one.txt"});
  QTimer::singleShot(
      0, [] { qobject_cast<TDeleteFilesMain*>(QApplication::activeModalWidget())->BitBtnCancel->click(); });
  // The form is reached through the button this time, where the first half used the Delete key.
  s.Button("BitBtnDeleteFiles")->click();
  QVERIFY(s.a.Has("one.txt"));
  QVERIFY(s.RowOf("one.txt") >= 0);
}

void ResultsActionsTest::permanentDeletionNeedsASecondChoice() {
  Scene s;
  std::vector<bool> permanent_first;
  int second_asked = 0;
  bool second_answer = false;
  auto& q = s.w->Search()->Questions();
  // Stands in for the form, so no modal window opens. The flag it records tells whether the caller
  // asked for permanent deletion to be offered first.
  q.delete_choice = [&](int, bool first) {
    permanent_first.push_back(first);
    return 2;  // the form's Ok: permanently
  };
  q.confirm_permanent = [&](int) {
    ++second_asked;
    return second_answer;
  };
  s.Select({"one.txt"});
  s.Key(Qt::Key_Delete, Qt::ShiftModifier);
  QCOMPARE(second_asked, 1);
  QVERIFY(s.a.Has("one.txt"));  // the second choice said no
  // confirm_permanent holds this variable by reference, so the answer changes without setting the
  // question again.
  second_answer = true;
  std::unique_ptr<QMenu> menu(s.w->Search()->MakeResultsMenu(nullptr));
  menu->findChild<QAction*>("ActionDeletePermanently")->trigger();
  QVERIFY(!s.a.Has("one.txt"));
  // Gone from the disk and not in the trash either, so the file was not merely moved there.
  QVERIFY(!QFileInfo::exists(QString::fromStdString(s.data_home.path + "Trash/files/one.txt")));
  QCOMPARE(permanent_first, (std::vector<bool>{true, true}));
  QCOMPARE(s.RowOf("one.txt"), -1);
  s.Select({"two.txt"});
  s.Key(Qt::Key_Delete);
  // Plain Delete must not offer permanent deletion first, unlike Shift+Delete and the menu action,
  // which both recorded true.
  QCOMPARE(permanent_first.back(), false);
}

void ResultsActionsTest::exportWritesCsvThatPythonReadsBack() {
  Scene s;
  const QString csv = QString::fromStdString(s.dest.path + "out.csv");
  s.w->Search()->Questions().export_file = [&] { return csv; };
  const QString script = QString::fromStdString(s.dest.path + "read.py");
  // Python's csv module is a reader independent of the program's writer. The script checks the
  // header and the eight fields of each row, then prints Name, Folder, Database, SizeBytes and
  // ModifiedISO joined by "|".
  WriteText(script,
            "import csv, sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
            "    rows = list(csv.reader(f))\n"
            "assert rows[0] == ['Name','Folder','Extension','Size','Modified','Database','SizeBytes',"
            "'ModifiedISO'], rows[0]\n"
            "for r in rows[1:]:\n"
            "    assert len(r) == 8, r\n"
            "    print('|'.join([r[0], r[1], r[5], r[6], r[7]]))\n");
  const auto read_back = [&] {
    QProcess python;
    python.start("python3", {script, csv});
    // A Python that is missing, too slow or stopped by an assert gives a single line with its
    // error text, which the comparison then shows in place of the rows.
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
      return QStringList{"python failed: " + python.readAllStandardError()};
    QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
  };
  // Nothing selected: every row, in the shown order.
  s.view->clearSelection();
  s.Button("BitBtnExportFiles")->click();
  QStringList expected;
  // The time is the one in the index, the same for all five hits. The files were written a moment
  // ago, so a time read from the disk would not match.
  for (const TFoundFile& f : s.Model().Rows())
    expected << QString::fromStdString(f.Name + "|" + f.Folder + "|" + f.Database + "|" + f.SizeBytes + "|") +
                    "2020-09-13T12:26:40";
  expected.sort();
  QCOMPARE(read_back(), expected);
  // Selected rows only.
  s.Select({"three.log"});
  s.Button("BitBtnExportFiles")->click();
  // The same file is written a second time; a single line read back shows that the five earlier
  // rows are gone from it.
  QCOMPARE(read_back(),
           QStringList{QString::fromStdString("three.log|" + s.b.path + "|DiskB|3|2020-09-13T12:26:40")});
}

void ResultsActionsTest::contextMenuActions() {
  Scene s;
  s.Select({"one.txt"});
  std::unique_ptr<QMenu> menu(s.w->Search()->MakeResultsMenu(nullptr));
  QStringList names;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) names << a->objectName();
  // Compares the order as well as the names, so a new or moved menu entry has to be entered here
  // too.
  QCOMPARE(names, (QStringList{"ActionOpenFile", "ActionOpenFolder", "ActionShowCopies", "ActionCopyName",
                               "ActionCopyPath", "ActionCopyTo", "ActionMoveTo", "ActionTrash",
                               "ActionDeletePermanently", "ActionExport", "ActionSelectAll",
                               "ActionSelectNone", "ActionShowInTree"}));
  for (QAction* a : menu->actions())
    QVERIFY2(a->isSeparator() || a->isEnabled(), qPrintable(a->objectName()));
  menu->findChild<QAction*>("ActionOpenFile")->trigger();
  QCOMPARE(s.opened.size(), 1);
  // The action opens the file itself, where the bar's open button opens the folder that holds it.
  QCOMPARE(BytesOfFileUrl(s.opened[0]), s.a.path + "one.txt");
  menu->findChild<QAction*>("ActionCopyTo")->trigger();
  QCOMPARE(s.dest.Read("one.txt"), QByteArray("1"));
  s.CloseSummaries();
  menu->findChild<QAction*>("ActionSelectAll")->trigger();
  QCOMPARE(s.view->selectionModel()->selectedRows().size(), 5);
  menu->findChild<QAction*>("ActionSelectNone")->trigger();
  QVERIFY(!s.view->selectionModel()->hasSelection());

  // With nothing selected, only what needs no selection is offered.
  s.view->setCurrentIndex(QModelIndex());
  s.view->clearSelection();
  // Made anew, as the first menu was built while a row was selected.
  std::unique_ptr<QMenu> empty(s.w->Search()->MakeResultsMenu(nullptr));
  QStringList enabled;
  for (QAction* a : empty->actions())
    if (!a->isSeparator() && a->isEnabled()) enabled << a->objectName();
  // Export stays on offer because with nothing selected it writes every row.
  QCOMPARE(enabled, (QStringList{"ActionExport", "ActionSelectAll"}));
}

void ResultsActionsTest::showInDatabaseTreeSelectsDatabaseAndFolder() {
  Scene s;
  s.Select({"three.log"});
  std::unique_ptr<QMenu> menu(s.w->Search()->MakeResultsMenu(nullptr));
  menu->findChild<QAction*>("ActionShowInTree")->trigger();
  auto* tabs = Child<QTabWidget>(*s.w, "PageControl1");
  QCOMPARE(tabs->currentWidget(), static_cast<QWidget*>(s.w->Index()));
  auto* registry = Child<QTreeView>(*s.w, "VSTIndexDB");
  // DiskB is the second of the three databases, so row 1.
  QCOMPARE(registry->currentIndex().row(), 1);
  QVERIFY(registry->selectionModel()->isRowSelected(1, {}));
  QVERIFY(s.w->Index()->Browser().TreeViewOn());
  auto* tree = Child<QTreeWidget>(*s.w, "TreeViewDB");
  QVERIFY(tree->currentItem());
  // The folder's files are listed beside the tree.
  const FoundFileModel& files = *qobject_cast<FoundFileModel*>(Child<QTreeView>(*s.w, "VSTreeView")->model());
  QCOMPARE(files.rowCount(), 1);
  QCOMPARE(files.Rows()[0].Name, std::string("three.log"));
}

void ResultsActionsTest::dragCarriesFilesOrPaths() {
  Scene s;
  const auto drag = [&](std::initializer_list<const char*> names) {
    QModelIndexList indexes;
    // Passes an index for every column, as a view does when whole rows are dragged. The model must
    // still give one entry per row: two names here yield two URLs, not two for each column.
    for (const char* n : names)
      for (int c = 0; c < FoundFileModel::kColumnCount; ++c) indexes << s.Model().index(s.RowOf(n), c);
    return std::unique_ptr<QMimeData>(s.Model().mimeData(indexes));
  };
  QVERIFY(s.Model().flags(s.Model().index(0, 1)) & Qt::ItemIsDragEnabled);
  auto both = drag({"one.txt", "three.log"});
  QCOMPARE(both->urls().size(), 2);
  QStringList lines = both->text().split('\n');
  QCOMPARE(lines.size(), 2);
  auto absent = drag({"lost.txt"});
  QVERIFY(!absent->hasUrls());
  QCOMPARE(absent->text(), QString(kAbsent) + "lost.txt");
  auto mixed = drag({"lost.txt", "two.txt"});
  // Only the file on a connected disk can be handed over as a file; the text below still names
  // both.
  QCOMPARE(mixed->urls().size(), 1);
  QCOMPARE(BytesOfFileUrl(mixed->urls()[0]), s.a.path + "two.txt");
  QCOMPARE(mixed->text().split('\n').size(), 2);
}

void ResultsActionsTest::setupSwitchHidesTheBarAndQelIniKeepsIt() {
  Scene s;
  CreateShellDialogs(*s.w, {});
  TSetupMain* setup = SetupDialog(*s.w);
  QVERIFY(setup);
  setup->ShowSettings();  // as the start-up does once the settings are read
  auto* bar = Child<QWidget>(*s.w, "PanelButtonFiles");
  setup->show();
  QVERIFY(setup->CheckSetupResultsBar->isChecked());
  setup->CheckSetupResultsBar->setChecked(false);
  setup->hide();
  // Checked after the dialog is hidden, so the switch must last beyond the dialog.
  QVERIFY(bar->isHidden());
  // Called directly, because the window stays open and nothing else would write the settings
  // before the file is read.
  QVERIFY(SaveSettingsAtClose(*s.w));
  QFile ini(QString::fromStdString(s.home->Folders().program + "qel.ini"));
  QVERIFY(ini.open(QIODevice::ReadOnly));
  // Matched with its line breaks, so it has to be a complete line of the file, ended in the
  // Windows manner.
  QVERIFY(ini.readAll().contains("\r\n00001200:f\r\n"));
  // The next start reads it back: the bar stays hidden until the switch is turned on again.
  TQELMain again(s.home->Folders());
  LoadAtStartUp(again);
  QVERIFY(!again.Search()->ResultsBarOn());
  // isHidden asks about the bar itself. This second window is never shown, so isVisible would be
  // false whatever the setting said.
  QVERIFY(Child<QWidget>(again, "PanelButtonFiles")->isHidden());
}

// Supplies main with the application object that widgets need. The .moc file is included after it
// because the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(ResultsActionsTest)
#include "results_actions_test.moc"
