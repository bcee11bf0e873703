// The New and Edit Database dialogs as widgets: their controls, the schedule box, the "Every" key
// filter, the "+" folder buttons and where their chooser opens, what they open with, and the Ok that
// refuses empty input and a schedule that could never run.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "core/unix_time.h"
#include "database_dialog_support.h"
#include "dialogs/chooser_folders.h"
#include "dialogs/edit_db_main.h"
#include "dialogs/new_db_main.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

// Counts its readings: a refused Ok must not even look at the disks.
class CountingInventory : public DiskInventory {
 public:
  // Stands for a machine with a single disk, so the result does not depend on the disks of the
  // computer that runs the tests.
  Result<std::vector<LogicalDisk>> Disks() const override {
    ++reads;
    return std::vector<LogicalDisk>{{"/", "ROOT-UUID"}};
  }
  // Mutable because Disks() is const and still has to count. init() sets it back to 0 before a
  // test, and a test that tries two dialogs in one row may reset it in between.
  mutable int reads = 0;
};

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one and
// also around each row of a slot that has a matching _data slot. The members below outlive the
// dialogs, which are locals of the slots: a dialog is built on inventory_ and words_, and its
// hooks keep a pointer to user_.
class DatabaseDialogTest : public QObject {
  Q_OBJECT

 private:
  CountingInventory inventory_;
  UiText texts_;
  // Built from texts_, so it must stay declared after it; members are constructed in the order of
  // declaration.
  TableWords words_{texts_};
  DialogUser user_;  // its folders are made up: "save all the same?" is answered yes

  // Returns the dialog hooked but not yet shown. Opening values are filled in on showing, so a
  // test that depends on them has to call show() itself.
  std::unique_ptr<DatabaseDialogBase> NewDialog() {
    return MakeDialog(Which::kNew, inventory_, words_, user_);
  }

 private slots:
  void init() {
    inventory_.reads = 0;
    // Assigns into the existing object instead of replacing it, since the hooks capture its
    // address. This also brings back the default answer, yes.
    user_ = DialogUser();
  }
  // No dialog of these tests expects a message unless it says so.
  void cleanup() { QVERIFY2(user_.messages.isEmpty(), qPrintable(user_.messages.join('\n'))); }

  void controlsCarryTheirNamesAndDesignTexts() {
    auto dlg = NewDialog();
    TEditDBMain edit(inventory_, words_);
    QCOMPARE(dlg->objectName(), QString("NewDBMain"));
    QCOMPARE(edit.objectName(), QString("EditDBMain"));
    QCOMPARE(dlg->windowTitle(), QString("New Database"));
    QCOMPARE(edit.windowTitle(), QString("Edit Database"));
    QCOMPARE(dlg->size(), QSize(496, 634));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());

    // `kind` is a Qt class name, tested with inherits(), so a subclass of the named widget passes
    // too. An empty `text` means that the text is not compared.
    struct Named {
      const char* name;
      const char* kind;
      QString text;
    };
    const Named controls[] = {
        {"LabelDBTitle", "QLabel", "Database Title:"},
        {"EditDBTitle", "QLineEdit", ""},
        {"LabelInclFolder", "QLabel", "Include Folder:"},
        {"MemoInclFolder", "QPlainTextEdit", ""},
        {"SpeedButtonIncFolder", "QPushButton", "+"},
        {"LabelExclFolder", "QLabel", "Exclude Folder:"},
        {"MemoExclFolder", "QPlainTextEdit", ""},
        {"SpeedButtonExcFolder", "QPushButton", "+"},
        {"CheckBoxScheduledUpdates", "QCheckBox", "Scheduled Index Updates"},
        {"LabelEvery", "QLabel", "Every:"},
        {"EditTimeEvery", "QLineEdit", ""},
        {"ComboBoxTimeEvery", "QComboBox", ""},
        {"LabelStart", "QLabel", "Start:"},
        {"DateTimePickerStartDate", "QDateEdit", ""},
        {"DateTimePickerStartTime", "QTimeEdit", ""},
        {"BitBtnCancel", "QPushButton", "Cancel"},
        {"BitBtnOk", "QPushButton", "Ok"},
    };
    // Both dialogs go through the same table, so a control renamed or dropped in one of them fails
    // here with its name in the output.
    for (QDialog* d : {static_cast<QDialog*>(dlg.get()), static_cast<QDialog*>(&edit)}) {
      for (const Named& c : controls) {
        QWidget* w = d->findChild<QWidget*>(c.name);
        QVERIFY2(w, c.name);
        QVERIFY2(w->inherits(c.kind), c.name);
        if (c.text.isEmpty()) continue;
        // Read as a property, because labels, buttons and the check box share no base class with a
        // text() method but each have a "text" property.
        const QVariant text = w->property("text");
        QCOMPARE(text.toString(), c.text);
      }
    }
    // Without wrapping, one line on the screen is one folder, however long its path.
    QCOMPARE(dlg->MemoInclFolder->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(dlg->MemoExclFolder->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!dlg->ComboBoxTimeEvery->isEditable());
    QCOMPARE(dlg->ComboBoxTimeEvery->count(), 4);
    // The order matters as well as the words, because a row stores the unit as an index into this
    // list: TimeEvery "2" opens as Day.
    const char* units[] = {"Minute", "Hour", "Day", "Month"};
    for (int i = 0; i < 4; ++i) QCOMPARE(dlg->ComboBoxTimeEvery->itemText(i), QString(units[i]));
    QCOMPARE(dlg->DateTimePickerStartTime->displayFormat(), QString("HH:mm:ss"));
  }

  // Sets just three keys, which separates the two cases: a text found under its key replaces the
  // one on the form, and a key left unset gives the table's built-in text.
  void languageTextsReplaceTheDesignTexts() {
    UiText texts;
    texts.Set("vHlp1010", "Editar base");
    texts.Set("vCap3070", "Hora");
    texts.Set("vCap4140", "Aceptar");
    const TableWords words(texts);
    TEditDBMain edit(inventory_, words);
    TNewDBMain created(inventory_, words);
    // Hour is chosen before the texts are applied, to show that renaming the items keeps the
    // selection. Emptying and refilling the box without restoring the index would lose it.
    edit.ComboBoxTimeEvery->setCurrentIndex(1);
    edit.ApplyTexts();
    created.ApplyTexts();
    QCOMPARE(edit.windowTitle(), QString("Editar base"));
    QCOMPARE(created.windowTitle(),
             QString("Create Database"));  // the built-in text of the table, not the form's own
    QCOMPARE(edit.ComboBoxTimeEvery->itemText(1), QString("Hora"));
    QCOMPARE(edit.ComboBoxTimeEvery->currentIndex(), 1);
    QCOMPARE(edit.BitBtnOk->text(), QString("Aceptar"));
    QCOMPARE(edit.LabelDBTitle->text(), QString("Database Title:"));
  }

  void scheduleBoxEnablesExactlyTheScheduleControls() {
    auto dlg = NewDialog();
    const QList<QWidget*> schedule = {dlg->LabelEvery,
                                      dlg->LabelStart,
                                      dlg->EditTimeEvery,
                                      dlg->ComboBoxTimeEvery,
                                      dlg->DateTimePickerStartDate,
                                      dlg->DateTimePickerStartTime};
    // The other half of "exactly": these must stay usable in both states of the box, so that it
    // can be ticked again and the dialog can still be confirmed or cancelled.
    const QList<QWidget*> others = {dlg->EditDBTitle,
                                    dlg->MemoInclFolder,
                                    dlg->MemoExclFolder,
                                    dlg->SpeedButtonIncFolder,
                                    dlg->SpeedButtonExcFolder,
                                    dlg->CheckBoxScheduledUpdates,
                                    dlg->BitBtnOk,
                                    dlg->BitBtnCancel};
    // setChecked() emits toggled just when the state changes. Going true, false, true covers
    // switching off and switching on again, whichever state the new dialog starts in.
    for (bool checked : {true, false, true}) {
      dlg->CheckBoxScheduledUpdates->setChecked(checked);  // the click path: toggled -> handler
      for (QWidget* w : schedule) QVERIFY2(w->isEnabled() == checked, qPrintable(w->objectName()));
      for (QWidget* w : others) QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }
  }

  void everyTakesDigitsAndBackspaceOnly() {
    auto dlg = NewDialog();
    // The field is disabled while the schedule is off, and a disabled widget takes no keys.
    dlg->CheckBoxScheduledUpdates->setChecked(true);
    QLineEdit* every = dlg->EditTimeEvery;
    every->clear();
    // The letters, the space, the minus and the dot are dropped one by one while the digits
    // between them stay, which leaves 1, 2 and 3.
    QTest::keyClicks(every, "1a2 b-3.Z");
    QCOMPARE(every->text(), QString("123"));
    QTest::keyClick(every, Qt::Key_Backspace);
    QCOMPARE(every->text(), QString("12"));
    // Moves the cursor between the 1 and the 2, so the next Backspace removes the 1. It shows that
    // the filter lets cursor keys through.
    QTest::keyClick(every, Qt::Key_Left);
    QTest::keyClick(every, Qt::Key_Backspace);
    QCOMPARE(every->text(), QString("2"));

    // The handler itself drops the letter: the validator behind it must not be what does the work.
    struct Key {
      int key;
      QString text;
      bool dropped;
    };
    // Backspace carries the control character "\b" and Left carries no text at all. Neither is a
    // digit, so a filter that simply asked for a digit would drop both.
    const Key keys[] = {{Qt::Key_A, "a", true},  {Qt::Key_Space, " ", true},       {Qt::Key_Minus, "-", true},
                        {Qt::Key_7, "7", false}, {Qt::Key_Backspace, "\b", false}, {Qt::Key_Left, "", false}};
    for (const Key& k : keys) {
      // Handed straight to the handler, without going through the line edit. A return of true
      // means that the key is swallowed.
      QKeyEvent event(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
      QVERIFY2(dlg->EditTimeEveryKeyPress(event) == k.dropped, qPrintable(k.text));
    }

    // What arrives by paste never passes as a key press.
    every->end(false);
    // One bad character refuses the paste as a whole: the 4 is not kept, and the text stays "2".
    QGuiApplication::clipboard()->setText("4x");
    every->paste();
    QCOMPARE(every->text(), QString("2"));
    // The cursor was put at the end beforehand, so 45 lands after the 2 and gives 245.
    QGuiApplication::clipboard()->setText("45");
    every->paste();
    QCOMPARE(every->text(), QString("245"));
  }

  // Each row gives the state before the click, the folder the chooser returns (empty when
  // cancelled) and the expected state after it.
  void plusButtonAppendsANewFolderOnce_data() {
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("memoAfter");
    QTest::addColumn<QString>("titleAfter");
    // An empty title takes the folder with a semicolon after it, so /data gives "/data;".
    QTest::newRow("first folder names an untitled database") << false << ""
                                                             << ""
                                                             << "/data"
                                                             << "/data"
                                                             << "/data;";
    QTest::newRow("exclude folder names an untitled database too") << true << ""
                                                                   << ""
                                                                   << "/tmp"
                                                                   << "/tmp"
                                                                   << "/tmp;";
    QTest::newRow("a titled database keeps its title") << false << "/a"
                                                       << "Mine"
                                                       << "/b"
                                                       << "/a\n/b"
                                                       << "Mine";
    // The title stays empty too: naming the database goes with adding a folder, not with choosing
    // one.
    QTest::newRow("a folder already listed changes nothing") << false << "/a\n/data\n/b"
                                                             << ""
                                                             << "/data"
                                                             << "/a\n/data\n/b"
                                                             << "";
    // /Data and /data are different folders on a file system that tells case apart, so both have
    // to be listed.
    QTest::newRow("lines compare with their letter case") << false << "/Data"
                                                          << ""
                                                          << "/data"
                                                          << "/Data\n/data"
                                                          << "/data;";
    // /data is the beginning of the line /data/sub, so a search for the text anywhere in the memo
    // would wrongly take it as listed.
    QTest::newRow("lines compare whole") << true << "/data/sub"
                                         << ""
                                         << "/data"
                                         << "/data/sub\n/data"
                                         << "/data;";
    // The line break at the end already opens a new line. Adding another one would leave a blank
    // line between /b and /c.
    QTest::newRow("a memo ending in an empty line takes the folder on it") << false << "/a\n/b\n"
                                                                           << "T"
                                                                           << "/c"
                                                                           << "/a\n/b\n/c"
                                                                           << "T";
    QTest::newRow("a cancelled chooser changes nothing") << true << "/a"
                                                         << ""
                                                         << ""
                                                         << "/a"
                                                         << "";
  }

  void plusButtonAppendsANewFolderOnce() {
    QFETCH(bool, exclude);
    QFETCH(QString, memo);
    QFETCH(QString, title);
    QFETCH(QString, chosen);
    QFETCH(QString, memoAfter);
    QFETCH(QString, titleAfter);
    auto dlg = NewDialog();
    QPlainTextEdit* target = exclude ? dlg->MemoExclFolder : dlg->MemoInclFolder;
    QPlainTextEdit* other = exclude ? dlg->MemoInclFolder : dlg->MemoExclFolder;
    target->setPlainText(memo);
    // A marker in the memo that was not asked for, so that a button wired to the wrong memo shows
    // up.
    other->setPlainText("/untouched");
    dlg->EditDBTitle->setText(title);
    // Puts the focus elsewhere first; otherwise the last check could pass without the button
    // having moved it.
    dlg->EditDBTitle->setFocus();
    // Replaces the chooser that the hook installed, so no window opens and the click returns at
    // once.
    dlg->chooseFolder = [chosen] { return chosen; };
    (exclude ? dlg->SpeedButtonExcFolder : dlg->SpeedButtonIncFolder)->click();
    QCOMPARE(target->toPlainText(), memoAfter);
    QCOMPARE(other->toPlainText(), QString("/untouched"));
    QCOMPARE(dlg->EditDBTitle->text(), titleAfter);
    // Holds for all rows, the cancelled and the duplicate one included: the focus goes to the memo
    // even when nothing was added. focusWidget() also works on a dialog that is not shown.
    QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(target));
  }

  void newOpensEmptyWithTwelveHoursFromNow() {
    auto dlg = NewDialog();
    // Fills the controls with other values before showing, so the checks below prove that opening
    // resets them and not merely that a new dialog starts out blank.
    dlg->EditDBTitle->setText("left over");
    dlg->MemoInclFolder->setPlainText("/old");
    dlg->MemoExclFolder->setPlainText("/old/tmp");
    dlg->CheckBoxScheduledUpdates->setChecked(true);
    dlg->EditTimeEvery->setText("5");
    dlg->ComboBoxTimeEvery->setCurrentIndex(3);
    dlg->show();  // FormShow runs on showing
    QVERIFY(dlg->EditDBTitle->text().isEmpty());
    QVERIFY(dlg->MemoInclFolder->toPlainText().isEmpty());
    QVERIFY(dlg->MemoExclFolder->toPlainText().isEmpty());
    QVERIFY(!dlg->CheckBoxScheduledUpdates->isChecked());
    QVERIFY(!dlg->EditTimeEvery->isEnabled());
    // The interval is preset although the field is disabled, so ticking the box already gives a
    // valid schedule.
    QCOMPARE(dlg->EditTimeEvery->text(), QString("12"));
    QCOMPARE(dlg->ComboBoxTimeEvery->currentText(), QString("Hour"));
    QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(dlg->EditDBTitle));
    // Both pickers read the wall clock now: a zone shift (the tests run in Madrid) would be an hour off.
    const int64_t now = NowUnixSeconds();
    const DatabaseForm form = dlg->Form();
    // Two seconds allow for the time between filling the pickers and reading the clock. A zone
    // error would be at least 3600 and cannot slip through.
    QVERIFY2(std::abs(form.start_date - now) <= 2, qPrintable(QString::number(form.start_date - now)));
    QVERIFY2(std::abs(form.start_time - now) <= 2, qPrintable(QString::number(form.start_time - now)));
    dlg->hide();
  }

  void editOpensWithTheRowsValues() {
    TEditDBMain dlg(inventory_, words_);
    dlg.SetEntry(ScheduledEntry());
    dlg.show();
    QCOMPARE(dlg.EditDBTitle->text(), QString("Photos"));
    // The mark [///] ends a folder instead of separating two, so each one becomes a line break and
    // the memo closes with an empty line.
    QCOMPARE(dlg.MemoInclFolder->toPlainText(), QString("/media/cam/dcim\n/home/ana/Pictures\n"));
    QCOMPARE(dlg.MemoExclFolder->toPlainText(), QString("/media/cam/dcim/.thumbs\n"));
    QVERIFY(dlg.CheckBoxScheduledUpdates->isChecked());
    QVERIFY(dlg.DateTimePickerStartTime->isEnabled());
    QCOMPARE(dlg.EditTimeEvery->text(), QString("7"));
    QCOMPARE(dlg.ComboBoxTimeEvery->currentText(), QString("Day"));
    // Each picker shows one half of its own stored moment: the day of StartDate here, the time of
    // day of StartTime on the next line.
    QCOMPARE(dlg.DateTimePickerStartDate->date(), QDate(2024, 2, 29));
    QCOMPARE(dlg.DateTimePickerStartTime->time(), QTime(7, 8, 9));
    QCOMPARE(dlg.focusWidget(), static_cast<QWidget*>(dlg.EditDBTitle));
    // Untouched pickers give back the stored moments to the second.
    QCOMPARE(dlg.Form().start_date, kLeapDayAfternoon);
    // The time picker shows just 07:08:09, so the day, 5 November 2023, has to survive from the
    // stored value.
    QCOMPARE(dlg.Form().start_time, kNovemberMorning);
    dlg.hide();

    // The pickers edit one half of each moment each, with no zone shift.
    dlg.show();
    dlg.DateTimePickerStartDate->setDate(QDate(2024, 3, 1));
    dlg.DateTimePickerStartTime->setTime(QTime(23, 0, 1));
    // From 29 February to 1 March 2024 is one day, 86400 seconds; the hidden time 13:45:10 stays
    // as it was.
    QCOMPARE(dlg.Form().start_date, kLeapDayAfternoon + 86400);
    // Takes off the old time of day, 25689 seconds, and adds the new one, 82801, within the same
    // day: 57112 seconds later.
    QCOMPARE(dlg.Form().start_time, kNovemberMorning - (7 * 3600 + 8 * 60 + 9) + (23 * 3600 + 1));
    dlg.hide();
  }

  // The box follows the stored code (TypeSheduled), whatever word the row shows or the language says.
  void editSchedulesOnTheStoredCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("scheduledText");
    QTest::addColumn<bool>("checked");
    QTest::newRow("coded and worded yes") << "1"
                                          << "Yes" << true;
    // This row and the next set code and word against each other; a dialog that read the word
    // would fail both.
    QTest::newRow("coded no, worded yes") << "0"
                                          << "Yes" << false;
    QTest::newRow("coded yes, no word") << "1"
                                        << "" << true;
    QTest::newRow("coded yes, worded in another language") << "1"
                                                           << "Sí" << true;
    QTest::newRow("coded no, worded in another language") << "0"
                                                          << "Sí" << false;
  }

  void editSchedulesOnTheStoredCode() {
    QFETCH(QString, code);
    QFETCH(QString, scheduledText);
    QFETCH(bool, checked);
    TEditDBMain dlg(inventory_, words_);
    TDatabaseEntry e = ScheduledEntry();
    e.TypeSheduled = code.toStdString();
    e.ScheduledText = scheduledText.toStdString();
    // Starts the box in the opposite state, so a dialog that left it alone on opening would fail.
    dlg.CheckBoxScheduledUpdates->setChecked(!checked);
    dlg.SetEntry(e);
    dlg.show();
    QCOMPARE(dlg.CheckBoxScheduledUpdates->isChecked(), checked);
    QCOMPARE(dlg.EditTimeEvery->isEnabled(), checked);
    dlg.hide();
  }

  void editOpensAnUnknownUnitAsHours() {
    TEditDBMain dlg(inventory_, words_);
    // The list has indexes 0 to 3. The three values are one past its end, one below its start, and
    // one that is not a number; all must fall back to index 1, Hour.
    for (const char* unit : {"4", "-1", "x"}) {
      TDatabaseEntry e = ScheduledEntry();
      e.TimeEvery = unit;
      // The row has to be set before show(), which is what copies it into the controls. The same
      // dialog is reused, so each round also reopens it.
      dlg.SetEntry(e);
      dlg.show();
      QCOMPARE(dlg.ComboBoxTimeEvery->currentIndex(), 1);
      QCOMPARE(dlg.Form().time_every, 1);
      dlg.hide();
    }
  }

  void okRefusesAnEmptyTitleOrIncludeMemo_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("include");
    QTest::newRow("no title") << ""
                              << "/data";
    QTest::newRow("no include folder") << "Data"
                                       << "";
    QTest::newRow("neither") << ""
                             << "";
  }

  // This refusal is silent: cleanup() fails on any collected message, and none is cleared here.
  void okRefusesAnEmptyTitleOrIncludeMemo() {
    QFETCH(QString, title);
    QFETCH(QString, include);
    const TDatabaseEntry row = ScheduledEntry();
    for (Which which : {Which::kNew, Which::kEdit}) {
      auto dlg = MakeDialog(which, inventory_, words_, user_, row);
      // The exclude memo is filled in, which shows that it cannot make up for a missing title or
      // include folder.
      ConfirmWith(*dlg, title, include, "/data/tmp");
      QVERIFY2(Refused(*dlg), NameOf(which));
      QCOMPARE(dlg->result(), int(QDialog::Rejected));
      // The cast is valid because MakeDialog builds a TEditDBMain for kEdit. The row must come
      // back equal in all its fields, so a refused Ok may not leave the typed values in it.
      if (which == Which::kEdit)
        QVERIFY(ChangedFields(static_cast<TEditDBMain&>(*dlg).Entry(), row, AllFields()).empty());
    }
    QCOMPARE(inventory_.reads, 0);
  }

  // A ticked schedule whose Every is empty, 0 or beyond the calendar would never move on: Ok says why
  // and stores nothing, in both dialogs, before the disks are read. Unticked, Every is not looked at.
  void okRefusesAScheduleThatCouldNeverRun_data() {
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<QString>("every");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("said");  // empty: accepted
    QTest::newRow("empty") << true << "" << 1 << "Every is empty";
    QTest::newRow("zero") << true << "0" << 0 << "1 or more";
    QTest::newRow("zeros") << true << "000" << 3 << "1 or more";
    // Twenty nines are more than a 64-bit integer can hold, so the text is all digits and still
    // cannot be converted.
    QTest::newRow("beyond a whole number") << true << "99999999999999999999" << 1 << "not a whole number";
    // This one does convert, but 99999999 months are more than eight million years, so the next
    // run could not be given a date.
    QTest::newRow("beyond the calendar") << true << "99999999" << 3 << "beyond the calendar";
    QTest::newRow("twelve hours") << true << "12" << 1 << "";
    QTest::newRow("one minute") << true << "1" << 0 << "";
    // The same empty field as in the first row, accepted here because the schedule is off.
    QTest::newRow("unticked, empty") << false << "" << 1 << "";
  }

  void okRefusesAScheduleThatCouldNeverRun() {
    QFETCH(bool, scheduled);
    QFETCH(QString, every);
    QFETCH(int, unit);
    QFETCH(QString, said);
    for (Which which : {Which::kNew, Which::kEdit}) {
      // init() runs once per row, but the row tries two dialogs. Without this reset the second
      // would be judged by the messages and disk readings of the first.
      user_ = DialogUser();
      inventory_.reads = 0;
      auto dlg = MakeDialog(which, inventory_, words_, user_);
      // Shown before the schedule is filled in, since opening overwrites these controls.
      // ConfirmWith shows a dialog only if it is not visible yet, so it leaves the values alone.
      dlg->show();
      dlg->CheckBoxScheduledUpdates->setChecked(scheduled);
      dlg->EditTimeEvery->setText(every);
      dlg->ComboBoxTimeEvery->setCurrentIndex(unit);
      ConfirmWith(*dlg, "Photos", "/media/cam/dcim");
      if (said.isEmpty()) {
        QVERIFY2(dlg->registryChanged(), NameOf(which));
        continue;
      }
      QVERIFY2(Refused(*dlg), NameOf(which));
      QCOMPARE(inventory_.reads, 0);
      QCOMPARE(user_.messages.size(), 1);
      QVERIFY2(user_.messages[0].startsWith("Nothing was saved: ") && user_.messages[0].contains(said),
               qPrintable(user_.messages[0]));
      // The cursor is put where the correction has to be made.
      QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(dlg->EditTimeEvery));
      // The message was expected and has been checked; left in place, it would make cleanup() fail
      // the row.
      user_.messages.clear();
    }
  }

  // The "+" chooser opens in the home folder, then where the last folder was chosen (beside it), in
  // New and Edit alike, for as long as that place exists.
  void theFolderChooserStartsAtHomeThenBesideTheLastChoice() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("disk/photos"));
    const QString photos = QDir(dir.path()).filePath("disk/photos");
    QStringList opened_in;
    QString pick;
    // Has to be called before the click. The click blocks inside the chooser's own event loop, and
    // that loop is what fires the timer. `pick` is captured by reference and read at that moment,
    // so it must be set before the click as well.
    auto answer_chooser = [&] {
      QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        opened_in << chooser->directory().absolutePath();
        if (pick.isEmpty()) return chooser->reject();
        chooser->selectFile(pick);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object;
        // the direct connection runs it at once.
        QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
      });
    };
    // These two dialogs are not hooked to user_, so their buttons open the real chooser.
    TNewDBMain created(inventory_, words_);
    TEditDBMain edit(inventory_, words_);
    edit.SetEntry(ScheduledEntry());
    created.show();
    edit.show();

    answer_chooser();  // cancelled: nothing is remembered
    created.SpeedButtonIncFolder->click();
    pick = photos;
    answer_chooser();
    created.SpeedButtonExcFolder->click();
    QCOMPARE(created.MemoExclFolder->toPlainText(), photos);
    pick.clear();
    answer_chooser();
    edit.SpeedButtonIncFolder->click();
    // The second opening is still at home because the first was cancelled. The third is in disk,
    // the parent of the chosen photos folder, and in Edit although the choice was made in New, so
    // the two share the remembered place.
    QCOMPARE(opened_in, (QStringList{QDir::homePath(), QDir::homePath(), QDir(dir.path()).filePath("disk")}));
    // Another purpose keeps its own place.
    QCOMPARE(ChooserStartFolder(ChooserPurpose::kExportArchive), QDir::homePath());

    // Removes the remembered place itself; the next start folder must fall back to home instead of
    // naming a folder that is gone.
    QVERIFY(QDir(QDir(dir.path()).filePath("disk")).removeRecursively());
    QCOMPARE(ChooserStartFolder(ChooserPurpose::kDatabaseFolder), QDir::homePath());
  }

  void cancelClosesAndChangesNothing() {
    TEditDBMain dlg(inventory_, words_);
    dlg.SetEntry(ScheduledEntry());
    dlg.show();
    dlg.EditDBTitle->setText("Changed");
    dlg.BitBtnCancel->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.registryChanged());
    // Typing changes just the control. The entry keeps its old title as long as Ok has not been
    // accepted.
    QCOMPARE(dlg.Entry().NameDatabase, std::string("Photos"));
    QCOMPARE(inventory_.reads, 0);
  }
};

// Supplies main() with a QApplication, which widgets need, and runs the slots of the class.
QTEST_MAIN(DatabaseDialogTest)
#include "database_dialog_test.moc"
