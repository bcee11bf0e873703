// Ok of the New and Edit Database dialogs: the row they hand back, the registry-changed flag, and a
// disk inventory that cannot be read, which must leave everything as it was.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <memory>

#include "../fake_inventory.h"
#include "core/unix_time.h"
#include "database_dialog_support.h"
#include "dialogs/edit_db_main.h"
#include "dialogs/new_db_main.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

// Dividing a stored time by this gives its day number and the remainder gives its time of day:
// 2025-01-02 is day 20090, and 03:04:05 is 11045 seconds into a day.
constexpr int64_t kDay = 86400;

}  // namespace

class DbDialogOkTest : public QObject {
  Q_OBJECT

 private:
  // Folders map to the disk whose mount point holds them: /media/cam/dcim belongs to CAM-1, while
  // /home/ana has no mount of its own here and falls to ROOT-UUID.
  quelstor::testing::FakeInventory inventory_{{{"/", "ROOT-UUID"}, {"/media/cam", "CAM-1"}}};
  UiText texts_;
  TableWords words_{texts_, DisplayFormat{".", ",", "%d/%m/%Y", "%H:%M:%S"}};
  DialogUser user_;
  // These three are aliases into user_, so user_ must stay declared above them; clearing an alias
  // clears what the hooked dialogs write to.
  QStringList& messages_ = user_.messages;
  QStringList& questions_ = user_.questions;
  bool& answer_ = user_.answer;

  // Returns the concrete dialog type, for tests that need members such as NewEntry(), SetEntry()
  // or Entry().
  template <class Dialog>
  std::unique_ptr<Dialog> Make() {
    auto dlg = std::make_unique<Dialog>(inventory_, words_);
    user_.Hook(*dlg);
    return dlg;
  }
  // New, or Edit on the indexed row.
  std::unique_ptr<DatabaseDialogBase> Make(Which which) {
    return MakeDialog(which, inventory_, words_, user_, IndexedRow());
  }

 private slots:
  void init() {
    inventory_.failure.clear();
    messages_.clear();
    questions_.clear();
    // Questions are answered "Yes" by default, because folders such as /home/ana need not exist on
    // the machine running the test, and "No" would stop Ok from saving.
    answer_ = true;
  }

  void newOkHandsBackTheQueuedRow() {
    auto dlg = Make<TNewDBMain>();
    // With three rows already in the grid, the new row must get number 4.
    dlg->SetRowCount(3);
    dlg->show();
    dlg->EditDBTitle->setText(" Photos ");
    // The blank line and the spaces around the second folder must vanish, leaving exactly two
    // folders in the row.
    dlg->MemoInclFolder->setPlainText("/media/cam/dcim\n\n  /home/ana  \n");
    dlg->MemoExclFolder->setPlainText("/media/cam/dcim/.thumbs");
    dlg->CheckBoxScheduledUpdates->setChecked(true);
    dlg->EditTimeEvery->setText("30");
    dlg->ComboBoxTimeEvery->setCurrentIndex(0);
    dlg->DateTimePickerStartDate->setDate(QDate(2025, 1, 2));
    dlg->DateTimePickerStartTime->setTime(QTime(3, 4, 5));
    dlg->BitBtnOk->click();

    QVERIFY(messages_.isEmpty());
    QVERIFY(dlg->registryChanged());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(!dlg->isVisible());
    const TDatabaseEntry& e = dlg->NewEntry();
    QVERIFY(e.Checked);
    QCOMPARE(e.Number, std::string("4"));
    QCOMPARE(e.NameDatabase, std::string("Photos"));
    // The same two folders are stored twice with different separators, each one ending in its
    // separator, the last included.
    QCOMPARE(e.Include, std::string("/media/cam/dcim[///]/home/ana[///]"));
    QCOMPARE(e.IncludedFolder, std::string("/media/cam/dcim;/home/ana;"));
    QCOMPARE(e.Exclude, std::string("/media/cam/dcim/.thumbs[///]"));
    QCOMPARE(e.ID, std::string("<CAM-1><ROOT-UUID>"));
    QCOMPARE(e.Status, std::string("Queued"));
    QCOMPARE(e.TypeStatus, std::string("01"));
    QCOMPARE(e.ScheduledText, std::string("Yes"));
    QCOMPARE(e.TypeSheduled, std::string("1"));
    QCOMPARE(e.Every, std::string("30"));
    QCOMPARE(e.TimeEvery, std::string("0"));
    // The date picker gives the day of StartDate, the time picker the time of day of StartTime.
    QCOMPARE(ParseInt64(e.StartDate) / kDay, QDate(1970, 1, 1).daysTo(QDate(2025, 1, 2)));
    QCOMPARE(ParseInt64(e.StartTime) % kDay, int64_t(3 * 3600 + 4 * 60 + 5));
    // The clock may tick between the click and this check, so a difference of up to two seconds
    // passes.
    QVERIFY(std::abs(ParseInt64(e.LastUpdate) - NowUnixSeconds()) <= 2);
    // The name cannot be predicted, so only its form is checked: 13 lowercase letters, with z not
    // among those allowed.
    QCOMPARE(e.RealName.size(), std::size_t(13));
    QVERIFY(e.RealName.find_first_not_of("abcdefghijklmnopqrstuvwxy") == std::string::npos);

    // The dialog is kept for the next opening; cancelling that one reports no change.
    dlg->show();
    // The flag is still raised from the Ok above, so this proves that a cancelled opening lowers
    // it.
    dlg->BitBtnCancel->click();
    QVERIFY(!dlg->registryChanged());
  }

  // Only a truly empty title counts as missing. Three blanks pass that check and are then trimmed,
  // so the stored name is empty.
  void newOkTakesATitleOfBlanks() {
    auto dlg = Make<TNewDBMain>();
    dlg->show();
    dlg->EditDBTitle->setText("   ");
    dlg->MemoInclFolder->setPlainText("/home/ana");
    dlg->BitBtnOk->click();
    QVERIFY(dlg->registryChanged());
    QCOMPARE(dlg->NewEntry().NameDatabase, std::string());
    QCOMPARE(dlg->NewEntry().ID, std::string("<ROOT-UUID>"));
  }

  // An empty title or no included folder: Ok changes nothing and puts the focus in the empty box.
  void okWithSomethingMissingFocusesIt_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("focused");
    QTest::newRow("New, no title") << false << ""
                                   << "/home/ana"
                                   << "EditDBTitle";
    QTest::newRow("New, no folder") << false << "Ana"
                                    << ""
                                    << "MemoInclFolder";
    QTest::newRow("Edit, title cleared") << true << ""
                                         << "/media/cam/dcim"
                                         << "EditDBTitle";
  }
  void okWithSomethingMissingFocusesIt() {
    QFETCH(bool, edit);
    QFETCH(QString, title);
    QFETCH(QString, include);
    QFETCH(QString, focused);
    auto dlg = Make(edit ? Which::kEdit : Which::kNew);
    dlg->show();
    dlg->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the focus check below
    // could not work.
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    dlg->EditDBTitle->setText(title);
    dlg->MemoInclFolder->setPlainText(include);
    // Focus starts on the button, so finding it in the expected box shows that Ok moved it there.
    dlg->BitBtnOk->setFocus();
    dlg->BitBtnOk->click();
    QVERIFY(!dlg->registryChanged());
    QVERIFY(dlg->isVisible());
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QVERIFY(messages_.isEmpty());
  }

  void newOkWithAnUnreadableInventoryChangesNothing() {
    auto dlg = Make<TNewDBMain>();
    dlg->show();
    dlg->EditDBTitle->setText("Home");
    dlg->MemoInclFolder->setPlainText("/home/ana");
    dlg->BitBtnOk->click();
    QVERIFY(dlg->registryChanged());  // a first, successful confirmation raises the flag ...

    dlg->show();
    dlg->EditDBTitle->setText("Home");
    dlg->MemoInclFolder->setPlainText("/home/ana");
    inventory_.failure = "cannot read /proc/self/mountinfo";
    dlg->BitBtnOk->click();
    QVERIFY(!dlg->registryChanged());  // ... and the next one lowers it before it fails
    QVERIFY(dlg->isVisible());
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains("cannot read /proc/self/mountinfo"), qPrintable(messages_[0]));
    dlg->hide();
  }

  void editOkRecomputesTheIdOnlyWhenTheFoldersChanged_data() {
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<QString>("id");
    // <OLD-SERIAL> belongs to no disk of the fake inventory, so seeing it afterwards proves the ID
    // was kept and not computed again. The trailing newline here does not count as a change of
    // folders.
    QTest::newRow("title only") << "/media/cam/dcim\n"
                                << ""
                                << "<OLD-SERIAL>";
    QTest::newRow("letter case only") << "/MEDIA/Cam/DCIM"
                                      << ""
                                      << "<OLD-SERIAL>";
    QTest::newRow("a folder added") << "/media/cam/dcim\n/home/ana"
                                    << ""
                                    << "<CAM-1><ROOT-UUID>";
    // A changed exclusion is enough to recompute the ID, even though the included folder is the
    // same.
    QTest::newRow("an exclusion added") << "/media/cam/dcim"
                                        << "/media/cam/dcim/tmp"
                                        << "<CAM-1>";
  }

  void editOkRecomputesTheIdOnlyWhenTheFoldersChanged() {
    QFETCH(QString, include);
    QFETCH(QString, exclude);
    QFETCH(QString, id);
    auto dlg = Make<TEditDBMain>();
    const TDatabaseEntry before = IndexedRow();
    dlg->SetEntry(before);
    dlg->show();
    dlg->EditDBTitle->setText("Camera roll");
    dlg->MemoInclFolder->setPlainText(include);
    dlg->MemoExclFolder->setPlainText(exclude);
    dlg->BitBtnOk->click();

    QVERIFY(messages_.isEmpty());
    QVERIFY(dlg->registryChanged());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    const TDatabaseEntry& e = dlg->Entry();
    QCOMPARE(e.NameDatabase, std::string("Camera roll"));
    QCOMPARE(e.ID, id.toStdString());
    // What the last indexing left stays, and untouched pickers store what they read.
    QCOMPARE(ChangedFields(e, before, {0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 20, 21, 22, 23}),
             std::vector<int>{});
  }

  void editOkWithAnUnreadableInventoryChangesNothing() {
    auto dlg = Make<TEditDBMain>();
    const TDatabaseEntry before = IndexedRow();
    dlg->SetEntry(before);
    dlg->show();
    dlg->EditDBTitle->setText("Renamed");
    // The folder has to change as well as the title: an edit of the title alone keeps the old ID
    // and would not depend on the inventory.
    dlg->MemoInclFolder->setPlainText("/home/ana");
    inventory_.failure = "no mount table";
    dlg->BitBtnOk->click();
    QVERIFY(Refused(*dlg));
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(ChangedFields(dlg->Entry(), before, AllFields()), std::vector<int>{});
    dlg->hide();
  }

  // A control character in the title or a folder would break the registry's one value per line:
  // refused with a message, nothing saved, the dialog stays open. Both dialogs, title and folders.
  void okRefusesLineBreaksAndControlCharacters() {
    const QString cases[][2] = {
        {"Evil\nTitle", "/home/ana"},
        {"Tab\there", "/home/ana"},
        {"Be\x07ll", "/home/ana"},
        {"Fine", "/home/\tana"},
    };
    for (const auto& c : cases) {
      for (bool edit : {false, true}) {
        // init() runs once for this whole function, so the messages are cleared for each of the
        // eight passes, four cases in two dialogs.
        messages_.clear();
        auto dlg = Make(edit ? Which::kEdit : Which::kNew);
        ConfirmWith(*dlg, c[0], c[1]);
        // A pasted or scripted value reaches the controls as it is.
        QCOMPARE(dlg->EditDBTitle->text(), c[0]);
        QVERIFY2(Refused(*dlg), qPrintable(c[0] + " " + c[1]));
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains("control character"), qPrintable(messages_[0]));
        dlg->hide();
      }
    }
  }

  // Relative folders and "~" become absolute at Ok, in the memo too; a folder that does not exist is
  // named in a question, and "No" saves nothing.
  void okMakesFoldersAbsoluteAndAsksAboutMissingOnes() {
    QTemporaryDir dir;
    // The working directory belongs to the whole process, and relative folders resolve against it.
    QDir::setCurrent(dir.path());
    QDir().mkdir("here");
    auto dlg = Make<TNewDBMain>();
    dlg->show();
    dlg->EditDBTitle->setText("Relative");
    // "./gone/..//gone2" must reduce to gone2 although "gone" does not exist, and "~" becomes the
    // home folder.
    dlg->MemoInclFolder->setPlainText("here\n./gone/..//gone2\n~");
    answer_ = false;
    dlg->BitBtnOk->click();
    QVERIFY(!dlg->registryChanged());
    QVERIFY(dlg->isVisible());
    QCOMPARE(questions_.size(), 1);
    QVERIFY2(questions_[0].contains(dir.path() + "/gone2"), qPrintable(questions_[0]));
    QVERIFY(!questions_[0].contains(dir.path() + "/here"));
    // The memo holds the absolute folders even though the answer was "No" and nothing was saved.
    QCOMPARE(dlg->MemoInclFolder->toPlainText(),
             dir.path() + "/here\n" + dir.path() + "/gone2\n" + QDir::homePath());
    answer_ = true;
    dlg->BitBtnOk->click();
    QVERIFY(dlg->registryChanged());
    QCOMPARE(
        dlg->NewEntry().Include,
        (dir.path() + "/here[///]" + dir.path() + "/gone2[///]" + QDir::homePath() + "[///]").toStdString());
    // Steps out of the temporary directory before QTemporaryDir removes it at the end of the
    // function.
    QDir::setCurrent(QDir::tempPath());
  }
};

// Generates main() with a QApplication and runs the private slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DbDialogOkTest)
#include "db_dialog_ok_test.moc"
