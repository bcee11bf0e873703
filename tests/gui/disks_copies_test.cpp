// The window and the disks that come and go, and the copies across disks: the per-database switches
// of New and Edit (kept in the options file, never in Databases.ini), rows greyed while their disk is
// away (a fake inventory, and real loop-mounted images followed through the mount table), "index when
// connected" starting one run per connection, the marks of databases older than their disks, Show
// copies and Files with no copy filling the results list.
#include <sys/stat.h>
#include <utime.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>
#include <random>

#include "../engine/loop_disk_support.h"
#include "../fake_inventory.h"
#include "core/atomic_file.h"
#include "core/changed_since_index.h"
#include "core/database_options_file.h"
#include "core/registry.h"
#include "core/unix_time.h"
#include "dialogs/edit_db_main.h"
#include "dialogs/new_db_main.h"
#include "dialogs/no_copy_main.h"
#include "indexing/database_form.h"
#include "main_window.h"
#include "pages/disk_presence.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "window_fixture.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

// Makes `path` (and its folder) holding `bytes` bytes, modified at `mtime` (Unix seconds).
void MakeFile(const QString& path, int bytes, int64_t mtime) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(bytes, 'x'));
  f.close();
  struct utimbuf times {
    static_cast<time_t>(mtime), static_cast<time_t>(mtime)
  };
  QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
}

ino_t InodeOf(const QString& path) {
  struct stat st;
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Runs `act` on the modal dialog the next statement opens, once it is shown.
template <class Dialog>
void OnNextModal(std::function<void(Dialog&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    act(*dialog);
  });
}

struct Fixture : WindowWithDialogs {
  QTemporaryDir tree;

  Fixture() : WindowWithDialogs(Delete::kNoDialogs) {
    w->Index()->Presence().SetSettleMs(100);
    w->show();
  }
  std::string Databases() const { return w->Folders().databases; }
  QString Tree(const QString& rel) const { return tree.filePath(rel); }
  // A database on `folder` of the tree, in the grid (not yet in the registry file).
  void AddDatabase(const std::string& title, const QString& folder) {
    DatabaseForm form;
    form.title = title;
    form.include_text = Tree(folder).toStdString();
    auto entry =
        NewDatabaseEntry(form, w->IndexDb()->rowCount() + 1, NowUnixSeconds(), w->Inventory(), w->Words());
    QVERIFY(entry.ok());
    w->IndexDb()->AppendRow(*entry);
  }
  // Indexes every row of the grid, as the Index button does with all of them ticked.
  void IndexAll() {
    for (int r = 0; r < w->IndexDb()->rowCount(); ++r) w->IndexDb()->SetChecked(r, true);
    w->Index()->BitBtnIndexDBClick();
    for (int r = 0; r < w->IndexDb()->rowCount(); ++r) QCOMPARE(Row(r).TypeStatus, std::string("08"));
  }
  QString IndexTip(int r) const { return w->IndexDb()->index(r, 3).data(Qt::ToolTipRole).toString(); }
  QString SearchTip(int r) const { return w->SearchDb()->index(r, 2).data(Qt::ToolTipRole).toString(); }
  bool IndexGrey(int r) const {
    return w->IndexDb()->index(r, 3).data(Qt::ForegroundRole).value<QBrush>() == AbsentDiskBrush();
  }
  bool SearchGrey(int r) const {
    return w->SearchDb()->index(r, 2).data(Qt::ForegroundRole).value<QBrush>() == AbsentDiskBrush();
  }
  void SetOptions(const std::string& real_name, const char* on_connect) {
    DatabaseOptionsTable table = ReadOptionsFile(Databases());
    DatabaseSwitches sw = table.Get(real_name);
    sw.on_connect = ParseOnConnectAge(on_connect);
    table.Set(real_name, sw);
    QVERIFY(!WriteFileAtomically(OptionsFilePath(Databases()), table.Serialize()));
  }
  QString ItemFile(int r) const { return QString::fromStdString(Databases() + Row(r).RealName + ".dbt"); }
  QStringList ResultPaths() const {
    QStringList paths;
    for (const TFoundFile& f : w->SelectFiles()->Rows()) paths << QString::fromStdString(f.Folder + f.Name);
    paths.sort();
    return paths;
  }
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class DisksCopiesTest : public QObject {
  Q_OBJECT
 private slots:
  void ageFieldsRoundTrip_data();
  void ageFieldsRoundTrip();
  void switchesGoToTheOptionsFileAndBack();
  void thumbnailersSwitchFollowsPreviews();
  void emptyAgeIsRefused();
  void rowsGreyWhileTheDiskIsAway();
  void loopDiskGreysWithinTwoSeconds();
  void onConnectStartsOneRunPerConnection();
  void changedMarksLastUntilTheNextIndex();
  void showCopiesFillsTheResults();
  void filesWithNoCopyListsThemWithTheirTotal();
};

// The age's two controls and the stored text, both ways.
void DisksCopiesTest::ageFieldsRoundTrip_data() {
  QTest::addColumn<QString>("number");
  QTest::addColumn<int>("unit");
  QTest::addColumn<QString>("stored");  // empty: refused
  QTest::addColumn<QString>("shown_number");
  QTest::addColumn<int>("shown_unit");
  QTest::newRow("hours") << "12" << 1 << "12h"
                         << "12" << 1;
  QTest::newRow("leading zeros") << "007" << 0 << "7m"
                                 << "7" << 0;
  QTest::newRow("zero is every time") << "0" << 1 << "0"
                                      << "0" << 2;
  QTest::newRow("zeros") << "000" << 2 << "0"
                         << "0" << 2;
  QTest::newRow("a day") << "1" << 2 << "1d"
                         << "1" << 2;
  QTest::newRow("nine digits") << "999999999" << 2 << "999999999d"
                               << "999999999" << 2;
  QTest::newRow("ten digits") << "1234567890" << 2 << ""
                              << "" << 0;
  QTest::newRow("empty") << "" << 2 << ""
                         << "" << 0;
  QTest::newRow("sign") << "-3" << 2 << ""
                        << "" << 0;
  QTest::newRow("no unit") << "3" << 3 << ""
                           << "" << 0;
}

void DisksCopiesTest::ageFieldsRoundTrip() {
  QFETCH(QString, number);
  QFETCH(int, unit);
  QFETCH(QString, stored);
  QFETCH(QString, shown_number);
  QFETCH(int, shown_unit);
  const auto age = AgeOfFields(number.toStdString(), unit);
  QCOMPARE(age ? QString::fromStdString(age->text) : QString(), stored);
  if (!age) return;
  const OnConnectAgeFields back = AgeFieldsOf(*age);
  QCOMPARE(QString::fromStdString(back.number), shown_number);
  QCOMPARE(back.unit, shown_unit);
}

// New writes the switches to the options file with the row; Edit opens with them and changes only
// them, leaving Databases.ini byte for byte.
void DisksCopiesTest::switchesGoToTheOptionsFileAndBack() {
  Fixture f;
  QDir(f.tree.path()).mkpath("cam");
  f.w->ReadDataBases();
  OnNextModal<TNewDBMain>([&](TNewDBMain& d) {
    QVERIFY(!d.CheckBoxPreviews->isChecked() && !d.CheckBoxHashes->isChecked() &&
            !d.CheckBoxOnConnect->isChecked());
    QVERIFY(!d.EditOnConnectAge->isEnabled());
    QCOMPARE(d.EditOnConnectAge->text(), QString("1"));  // a day, when ticked
    QCOMPARE(d.ComboBoxOnConnectAge->currentIndex(), 2);
    d.EditDBTitle->setText("Camera");
    d.MemoInclFolder->setPlainText(f.Tree("cam"));
    d.CheckBoxPreviews->setChecked(true);
    d.CheckBoxOnConnect->setChecked(true);
    QVERIFY(d.EditOnConnectAge->isEnabled());
    d.EditOnConnectAge->setText("12");
    d.ComboBoxOnConnectAge->setCurrentIndex(1);
    d.BitBtnOk->click();
  });
  f.w->Index()->BitBtnNewDBClick();
  QCOMPARE(f.w->IndexDb()->rowCount(), 1);
  const std::string real_name = f.Row(0).RealName;
  const QByteArray registry = ReadAll(QString::fromStdString(f.Databases()) + "Databases.ini");
  QVERIFY(!registry.contains("previews") && !registry.contains("on-connect"));
  DatabaseSwitches expected;
  expected.previews = true;
  expected.on_connect = OnConnectAge{12 * 3600, "12h"};
  QCOMPARE(ReadOptionsFile(f.Databases()).Get(real_name), expected);

  // Another program turns hashes on meanwhile: Edit shows it, and a switch the user leaves alone keeps
  // what the file holds.
  {
    DatabaseOptionsTable table = ReadOptionsFile(f.Databases());
    DatabaseSwitches sw = table.Get(real_name);
    sw.hashes = true;
    table.Set(real_name, sw);
    QVERIFY(!WriteFileAtomically(OptionsFilePath(f.Databases()), table.Serialize()));
  }
  f.w->Index()->VSTIndexDB->setCurrentIndex(f.w->IndexDb()->index(0, 1));
  f.w->Index()->VSTIndexDB->selectionModel()->select(f.w->IndexDb()->index(0, 1),
                                                     QItemSelectionModel::Select);
  OnNextModal<TEditDBMain>([&](TEditDBMain& d) {
    QVERIFY(d.CheckBoxPreviews->isChecked());
    QVERIFY(d.CheckBoxHashes->isChecked());
    QVERIFY(d.CheckBoxOnConnect->isChecked());
    QCOMPARE(d.EditOnConnectAge->text(), QString("12"));
    QCOMPARE(d.ComboBoxOnConnectAge->currentIndex(), 1);
    d.CheckBoxPreviews->setChecked(false);
    d.CheckBoxOnConnect->setChecked(false);
    d.BitBtnOk->click();
  });
  f.w->Index()->BitBtnEditDBClick();
  expected = DatabaseSwitches{};
  expected.hashes = true;
  QCOMPARE(ReadOptionsFile(f.Databases()).Get(real_name), expected);
  QCOMPARE(ReadAll(QString::fromStdString(f.Databases()) + "Databases.ini"), registry);
}

// The thumbnailers switch can be changed only while previews are on; it lands on the database's line of
// the options file and Edit opens with it. With previews turned off it keeps the user's choice.
void DisksCopiesTest::thumbnailersSwitchFollowsPreviews() {
  Fixture f;
  QDir(f.tree.path()).mkpath("cam");
  f.w->ReadDataBases();
  OnNextModal<TNewDBMain>([&](TNewDBMain& d) {
    QVERIFY(!d.CheckBoxThumbnailers->isChecked());
    QVERIFY(!d.CheckBoxThumbnailers->isEnabled());
    d.EditDBTitle->setText("Camera");
    d.MemoInclFolder->setPlainText(f.Tree("cam"));
    d.CheckBoxPreviews->setChecked(true);
    QVERIFY(d.CheckBoxThumbnailers->isEnabled());
    d.CheckBoxThumbnailers->setChecked(true);
    d.BitBtnOk->click();
  });
  f.w->Index()->BitBtnNewDBClick();
  QCOMPARE(f.w->IndexDb()->rowCount(), 1);
  const std::string real_name = f.Row(0).RealName;
  const QString options = QString::fromStdString(OptionsFilePath(f.Databases()));
  DatabaseSwitches expected;
  expected.previews = true;
  expected.thumbnailers = true;
  QCOMPARE(ReadOptionsFile(f.Databases()).Get(real_name), expected);
  QVERIFY(ReadAll(options).contains(QByteArray::fromStdString(real_name) + "\tpreviews=on"));
  QVERIFY(ReadAll(options).contains("\tthumbnailers=on\n"));

  auto edit = [&](const std::function<void(TEditDBMain&)>& act) {
    f.w->Index()->VSTIndexDB->setCurrentIndex(f.w->IndexDb()->index(0, 1));
    f.w->Index()->VSTIndexDB->selectionModel()->select(f.w->IndexDb()->index(0, 1),
                                                       QItemSelectionModel::Select);
    OnNextModal<TEditDBMain>(act);
    f.w->Index()->BitBtnEditDBClick();
  };
  edit([](TEditDBMain& d) {
    QVERIFY(d.CheckBoxThumbnailers->isChecked());
    QVERIFY(d.CheckBoxThumbnailers->isEnabled());
    d.CheckBoxPreviews->setChecked(false);
    QVERIFY(!d.CheckBoxThumbnailers->isEnabled());
    QVERIFY(d.CheckBoxThumbnailers->isChecked());
    d.BitBtnOk->click();
  });
  expected.previews = false;
  QCOMPARE(ReadOptionsFile(f.Databases()).Get(real_name), expected);

  edit([](TEditDBMain& d) {
    QVERIFY(!d.CheckBoxPreviews->isChecked());
    QVERIFY(d.CheckBoxThumbnailers->isChecked());
    QVERIFY(!d.CheckBoxThumbnailers->isEnabled());  // opened disabled, not only after a toggle
    d.CheckBoxPreviews->setChecked(true);
    d.CheckBoxThumbnailers->setChecked(false);
    d.BitBtnOk->click();
  });
  expected = DatabaseSwitches{};
  expected.previews = true;
  QCOMPARE(ReadOptionsFile(f.Databases()).Get(real_name), expected);
  QVERIFY(!ReadAll(options).contains("thumbnailers"));
}

// A ticked "index when connected" without an age saves nothing and says why.
void DisksCopiesTest::emptyAgeIsRefused() {
  Fixture f;
  QDir(f.tree.path()).mkpath("cam");
  f.w->ReadDataBases();
  QStringList messages;
  OnNextModal<TNewDBMain>([&](TNewDBMain& d) {
    d.showError = [&](const QString& m) { messages << m; };
    d.EditDBTitle->setText("Camera");
    d.MemoInclFolder->setPlainText(f.Tree("cam"));
    d.CheckBoxOnConnect->setChecked(true);
    d.EditOnConnectAge->clear();
    d.BitBtnOk->click();
    QVERIFY(d.isVisible());
    d.BitBtnCancel->click();
  });
  f.w->Index()->BitBtnNewDBClick();
  QCOMPARE(messages.size(), 1);
  QVERIFY(messages[0].contains("age"));
  QCOMPARE(f.w->IndexDb()->rowCount(), 0);
  QVERIFY(!QFile::exists(QString::fromStdString(OptionsFilePath(f.Databases()))));
}

// Both grids grey a row whose disk is away and say since when, or what is known.
void DisksCopiesTest::rowsGreyWhileTheDiskIsAway() {
  Fixture f;
  MakeFile(f.Tree("a/one.txt"), 10, 1700000000);
  f.AddDatabase("Alpha", "a");
  f.IndexAll();
  QCOMPARE(f.w->SearchDb()->rowCount(), 1);
  QVERIFY(!f.IndexGrey(0) && !f.SearchGrey(0));
  QVERIFY(f.IndexTip(0).contains("Disk connected"));

  f.inventory->disks.clear();
  f.w->Index()->Presence().LookNow();
  QVERIFY(f.IndexGrey(0));
  QVERIFY(f.SearchGrey(0));
  QVERIFY2(f.IndexTip(0).contains("Disk not connected since"), qPrintable(f.IndexTip(0)));
  QVERIFY2(f.SearchTip(0).contains("Disk not connected since"), qPrintable(f.SearchTip(0)));

  // A window that starts with the disk away knows only when it was indexed.
  QVERIFY(f.w->WriteDataBases());
  Fixture g;
  g.inventory->disks.clear();
  QDir().mkpath(QString::fromStdString(g.Databases()));
  for (const char* name : {"Databases.ini", "Databases.lock"})
    QFile::copy(QString::fromStdString(f.Databases()) + name, QString::fromStdString(g.Databases()) + name);
  g.w->ReadDataBases();
  QVERIFY(g.IndexGrey(0));
  QVERIFY2(g.IndexTip(0).contains("last seen connected when it was indexed"), qPrintable(g.IndexTip(0)));

  // It comes back.
  g.inventory->disks = {{"/", "ROOT-UUID"}};
  g.w->Index()->Presence().LookNow();
  QVERIFY(!g.IndexGrey(0) && !g.SearchGrey(0));
  QVERIFY(g.IndexTip(0).contains("Disk connected"));
}

// A real disk image mounted and unmounted: the rows follow the mount table, within two seconds,
// with no look of the test's own.
void DisksCopiesTest::loopDiskGreysWithinTwoSeconds() {
  using quelstor::testing::Sh;
  if (::geteuid() != 0 || !Sh("{ command -v mkfs.ext4 && command -v losetup; }"))
    QSKIP("needs root, mkfs.ext4 and losetup");
  quelstor::testing::LoopTestTurn turn;
  QTemporaryDir work;
  const std::string image = work.filePath("disk.img").toStdString();
  const std::string mount = work.filePath("mnt").toStdString();
  std::random_device seed;
  const std::string uuid = quelstor::testing::RandomUuid(seed);
  QVERIFY(Sh("truncate -s 8M " + image + " && mkfs.ext4 -q -F -U " + uuid + " " + image));
  QDir().mkpath(QString::fromStdString(mount));
  if (!Sh("mount -o loop " + image + " " + mount)) QSKIP("loop mounts are not allowed here");
  struct Unmount {
    std::string at;
    ~Unmount() { Sh("umount " + at); }
  } unmount{mount};
  MakeFile(QString::fromStdString(mount + "/photo.jpg"), 100, 1700000000);

  Home home;
  TQELMain w(home.Folders());  // the system's own disk inventory
  CreateDatabaseDialogs(w);
  w.Index()->Presence().SetSettleMs(200);
  DatabaseForm form;
  form.title = "Card";
  form.include_text = mount;
  auto entry = NewDatabaseEntry(form, 1, NowUnixSeconds(), w.Inventory(), w.Words());
  QVERIFY(entry.ok());
  QVERIFY2(entry->ID.find(uuid) != std::string::npos, entry->ID.c_str());
  w.IndexDb()->AppendRow(*entry);
  const auto grey = [&] {
    return w.IndexDb()->index(0, 3).data(Qt::ForegroundRole).value<QBrush>() == AbsentDiskBrush();
  };
  QVERIFY(!grey());

  QVERIFY(Sh("umount " + mount));
  QTRY_VERIFY_WITH_TIMEOUT(grey(), 2000);
  QVERIFY(w.IndexDb()->index(0, 3).data(Qt::ToolTipRole).toString().contains("Disk not connected since"));
  QVERIFY(Sh("mount -o loop " + image + " " + mount));
  QTRY_VERIFY_WITH_TIMEOUT(!grey(), 2000);
}

// Index when connected, age 0 (every connection): one run per connection; a connection that comes
// and goes within the settle time starts none; a database without the option never runs.
void DisksCopiesTest::onConnectStartsOneRunPerConnection() {
  Fixture f;
  MakeFile(f.Tree("a/one.txt"), 10, 1700000000);
  f.AddDatabase("Watched", "a");  // recorded on the disk, which then goes
  f.AddDatabase("Unwatched", "a");
  QVERIFY(f.w->WriteDataBases());
  f.SetOptions(f.Row(0).RealName, "0");
  DiskPresence& presence = f.w->Index()->Presence();
  f.inventory->disks.clear();
  presence.LookNow();
  QTest::qWait(50);
  QVERIFY(!QFile::exists(f.ItemFile(0)));

  QSet<ino_t> pairs;  // each run swaps in a new item file
  const auto runs = [&] {
    QTest::qWait(300);
    if (ino_t ino = InodeOf(f.ItemFile(0))) pairs.insert(ino);
    return pairs.size();
  };
  f.inventory->disks = {{"/", "ROOT-UUID"}};
  presence.LookNow();
  QCOMPARE(runs(), qsizetype(1));
  QCOMPARE(f.Row(0).TypeStatus, std::string("08"));
  presence.LookNow();  // still there: nothing new
  QCOMPARE(runs(), qsizetype(1));

  f.inventory->disks.clear();
  presence.MountTableChanged();
  f.inventory->disks = {{"/", "ROOT-UUID"}};
  presence.MountTableChanged();
  QCOMPARE(runs(), qsizetype(1));

  f.inventory->disks.clear();
  presence.LookNow();
  f.inventory->disks = {{"/", "ROOT-UUID"}};
  presence.LookNow();
  QCOMPARE(runs(), qsizetype(2));
  QVERIFY(!QFile::exists(f.ItemFile(1)));  // no option, no run
}

// Moved or trashed files mark their databases as older than their disks, across a restart, until
// the next index.
void DisksCopiesTest::changedMarksLastUntilTheNextIndex() {
  Fixture f;
  MakeFile(f.Tree("a/one.txt"), 10, 1700000000);
  MakeFile(f.Tree("b/two.txt"), 10, 1700000000);
  f.AddDatabase("Alpha", "a");
  f.AddDatabase("Beta", "b");
  f.IndexAll();
  QTest::qWait(1100);  // the mark comes in a later second than the index
  emit f.w->Search()->DatabasesChangedOnDisk({"Alpha"});
  QVERIFY2(f.IndexTip(0).contains("Older than its disk"), qPrintable(f.IndexTip(0)));
  QVERIFY(!f.IndexTip(1).contains("Older than its disk"));
  QVERIFY(f.SearchTip(0).contains("Older than its disk"));

  Fixture g;  // a restart on the same catalogue
  QDir().mkpath(QString::fromStdString(g.Databases()));
  for (QString name : QDir(QString::fromStdString(f.Databases())).entryList(QDir::Files))
    QFile::copy(QString::fromStdString(f.Databases()) + name, QString::fromStdString(g.Databases()) + name);
  g.w->ReadDataBases();
  QVERIFY(g.IndexTip(0).contains("Older than its disk"));
  QTest::qWait(1100);
  g.IndexAll();
  QVERIFY2(!g.IndexTip(0).contains("Older than its disk"), qPrintable(g.IndexTip(0)));
  QVERIFY(ReadChangedMarks(g.Databases(), g.w->IndexDb()->Rows()).empty());
}

// Show copies from the results' menu lists the hit and its copies on every database: same name and
// size, times within two seconds; not another size, another name or a time further off.
void DisksCopiesTest::showCopiesFillsTheResults() {
  Fixture f;
  const int64_t t = 1700000000;
  MakeFile(f.Tree("a/photo.jpg"), 100, t);
  MakeFile(f.Tree("b/photo.jpg"), 100, t);
  MakeFile(f.Tree("b/fat/photo.jpg"), 100, t + 2);
  MakeFile(f.Tree("b/late/photo.jpg"), 100, t + 5);
  MakeFile(f.Tree("b/other/photo.jpg"), 101, t);
  MakeFile(f.Tree("b/photo2.jpg"), 100, t);
  f.AddDatabase("Laptop", "a");
  f.AddDatabase("Backup", "b");
  f.IndexAll();
  SearchPage& page = *f.w->Search();
  f.w->SearchDb()->SetAllChecked(true);
  page.ComboTypeYourSearch->setCurrentText("photo.jpg");
  page.BitBtnSearchClick();
  QVERIFY(f.w->SelectFiles()->rowCount() >= 5);
  int hit = -1;
  for (int r = 0; r < f.w->SelectFiles()->rowCount(); ++r)
    if (f.w->SelectFiles()->Rows()[size_t(r)].Folder == f.Tree("a/").toStdString()) hit = r;
  QVERIFY(hit >= 0);
  page.VSTSelectFilesINFO->setCurrentIndex(f.w->SelectFiles()->index(hit, 1));
  page.VSTSelectFilesINFO->selectionModel()->select(
      f.w->SelectFiles()->index(hit, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  std::unique_ptr<QMenu> menu(page.MakeResultsMenu(nullptr));
  auto* action = menu->findChild<QAction*>("ActionShowCopies");
  QVERIFY(action && action->isEnabled());
  action->trigger();
  QTRY_COMPARE(f.ResultPaths(),
               (QStringList{f.Tree("a/photo.jpg"), f.Tree("b/fat/photo.jpg"), f.Tree("b/photo.jpg")}));
  QCOMPARE(page.PanelFoundFiles->text(), QString(" Found: 3"));
  QCOMPARE(Child<QLabel>(*f.w, "PanelHelpInfo")->text(),
           QString("Copies of photo.jpg: 3 entries, the file itself included"));
  // The rows are the ordinary results: a header click sorts them, a second one turns them round.
  page.VSTSelectFilesINFOHeaderClick(2, Qt::LeftButton);
  const std::string first = f.w->SelectFiles()->Rows()[0].Folder;
  page.VSTSelectFilesINFOHeaderClick(2, Qt::LeftButton);
  QVERIFY(f.w->SelectFiles()->Rows()[0].Folder != first);
  QVERIFY(first == f.Tree("a/").toStdString() || first == f.Tree("b/fat/").toStdString());
}

// Files with no copy, from the registry grid's menu: the files of the databases checked that have no
// copy in the others, their count and total size in the hint bar, in the results list.
void DisksCopiesTest::filesWithNoCopyListsThemWithTheirTotal() {
  Fixture f;
  const int64_t t = 1700000000;
  MakeFile(f.Tree("a/photo.jpg"), 100, t);
  MakeFile(f.Tree("a/notes.txt"), 1000, t);
  MakeFile(f.Tree("a/deep/big.bin"), 5000, t);
  MakeFile(f.Tree("b/photo.jpg"), 100, t + 1);
  MakeFile(f.Tree("b/notes.txt"), 999, t);  // another size: no copy
  MakeFile(f.Tree("c/big.bin"), 5000, t);   // a copy, but in a database left out
  f.AddDatabase("Laptop", "a");
  f.AddDatabase("Backup", "b");
  f.AddDatabase("Old", "c");
  f.IndexAll();
  QVERIFY(f.w->WriteDataBases());
  f.w->Index()->VSTIndexDB->setCurrentIndex(f.w->IndexDb()->index(0, 1));
  std::unique_ptr<QMenu> menu(f.w->Index()->MakeIndexMenu(nullptr));
  auto* action = menu->findChild<QAction*>("ActionNoCopy");
  QVERIFY(action && action->isEnabled());
  action->trigger();  // the dialog opens once the menu has returned
  OnNextModal<TNoCopyMain>([](TNoCopyMain& d) {
    // Opens with the focused database to check and every other one as a place for copies.
    QCOMPARE(d.ListCheck->item(0)->checkState(), Qt::Checked);
    QCOMPARE(d.ListWithin->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(d.ListWithin->item(1)->checkState(), Qt::Checked);
    QCOMPARE(d.ListWithin->item(2)->checkState(), Qt::Checked);
    d.ListWithin->item(2)->setCheckState(Qt::Unchecked);
    d.ListWithin->item(1)->setCheckState(Qt::Unchecked);
    QVERIFY(!d.BitBtnOk->isEnabled());  // nowhere to look
    d.ListWithin->item(1)->setCheckState(Qt::Checked);
    QVERIFY(d.BitBtnOk->isEnabled());
    d.BitBtnOk->click();
  });
  QTRY_COMPARE(f.ResultPaths(), (QStringList{f.Tree("a/deep/big.bin"), f.Tree("a/notes.txt")}));
  QCOMPARE(f.w->Search()->PanelFoundFiles->text(), QString(" Found: 2"));
  QCOMPARE(Child<QLabel>(*f.w, "PanelHelpInfo")->text(),
           QString("2 files with no copy, %1 in all").arg(QString::fromStdString(f.w->Words().Size(6000))));
  QCOMPARE(f.w->PageControl1->currentWidget(), static_cast<QWidget*>(f.w->Search()));
}

QTEST_MAIN(DisksCopiesTest)
#include "disks_copies_test.moc"
