// The New and Edit Database dialogs as widgets: their controls, the schedule box, the "Every" key
// filter, the "+" folder buttons, what they open with, and the Ok that refuses empty input.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>
#include <memory>

#include "core/unix_time.h"
#include "dialogs/edit_db_main.h"
#include "dialogs/new_db_main.h"

using namespace quelstor;
using namespace quelstor::gui;

namespace {

// Counts its readings: a refused Ok must not even look at the disks.
class CountingInventory : public DiskInventory {
 public:
  Result<std::vector<LogicalDisk>> Disks() const override {
    ++reads;
    return std::vector<LogicalDisk>{{"/", "ROOT-UUID"}};
  }
  mutable int reads = 0;
};

// 2024-02-29 13:45:10 on the wall clock, as stored.
constexpr int64_t kLeapDayAfternoon = 1709214310;
// 2023-11-05 07:08:09 on the wall clock.
constexpr int64_t kNovemberMorning = 1699168089;

}  // namespace

class DatabaseDialogTest : public QObject {
  Q_OBJECT

 private:
  CountingInventory inventory_;
  UiText texts_;
  DisplayFormat fmt_;

  std::unique_ptr<TNewDBMain> NewDialog() {
    auto dlg = std::make_unique<TNewDBMain>(inventory_, texts_, fmt_);
    dlg->chooseFolder = [] { return QString(); };
    dlg->showError = [](const QString& message) { QFAIL(qPrintable("unexpected message: " + message)); };
    dlg->confirmMissing = [](const QString&) { return true; };  // its folders are made up
    return dlg;
  }

  static TDatabaseEntry ScheduledEntry() {
    TDatabaseEntry e;
    e.NameDatabase = "Photos";
    e.Include = "/media/cam/dcim[///]/home/ana/Pictures[///]";
    e.Exclude = "/media/cam/dcim/.thumbs[///]";
    e.ScheduledText = "Yes";
    e.TypeSheduled = "1";
    e.Every = "7";
    e.TimeEvery = "2";
    e.StartDate = std::to_string(kLeapDayAfternoon);
    e.StartTime = std::to_string(kNovemberMorning);
    return e;
  }

 private slots:
  void init() { inventory_.reads = 0; }

  void controlsCarryTheirNamesAndDesignTexts() {
    auto dlg = NewDialog();
    TEditDBMain edit(inventory_, texts_, fmt_);
    QCOMPARE(dlg->objectName(), QString("NewDBMain"));
    QCOMPARE(edit.objectName(), QString("EditDBMain"));
    QCOMPARE(dlg->windowTitle(), QString("New Database"));
    QCOMPARE(edit.windowTitle(), QString("Edit Database"));
    QCOMPARE(dlg->size(), QSize(496, 509));
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());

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
    for (QDialog* d : {static_cast<QDialog*>(dlg.get()), static_cast<QDialog*>(&edit)}) {
      for (const Named& c : controls) {
        QWidget* w = d->findChild<QWidget*>(c.name);
        QVERIFY2(w, c.name);
        QVERIFY2(w->inherits(c.kind), c.name);
        if (c.text.isEmpty()) continue;
        const QVariant text = w->property("text");
        QCOMPARE(text.toString(), c.text);
      }
    }
    QCOMPARE(dlg->MemoInclFolder->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(dlg->MemoExclFolder->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!dlg->ComboBoxTimeEvery->isEditable());
    QCOMPARE(dlg->ComboBoxTimeEvery->count(), 4);
    const char* units[] = {"Minute", "Hour", "Day", "Month"};
    for (int i = 0; i < 4; ++i) QCOMPARE(dlg->ComboBoxTimeEvery->itemText(i), QString(units[i]));
    QCOMPARE(dlg->DateTimePickerStartTime->displayFormat(), QString("HH:mm:ss"));
  }

  void languageTextsReplaceTheDesignTexts() {
    UiText texts;
    texts.Set("vHlp1010", "Editar base");
    texts.Set("vCap3070", "Hora");
    texts.Set("vCap4140", "Aceptar");
    TEditDBMain edit(inventory_, texts, fmt_);
    TNewDBMain created(inventory_, texts, fmt_);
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
    const QList<QWidget*> others = {dlg->EditDBTitle,
                                    dlg->MemoInclFolder,
                                    dlg->MemoExclFolder,
                                    dlg->SpeedButtonIncFolder,
                                    dlg->SpeedButtonExcFolder,
                                    dlg->CheckBoxScheduledUpdates,
                                    dlg->BitBtnOk,
                                    dlg->BitBtnCancel};
    for (bool checked : {true, false, true}) {
      dlg->CheckBoxScheduledUpdates->setChecked(checked);  // the click path: toggled -> handler
      for (QWidget* w : schedule) QVERIFY2(w->isEnabled() == checked, qPrintable(w->objectName()));
      for (QWidget* w : others) QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }
  }

  void everyTakesDigitsAndBackspaceOnly() {
    auto dlg = NewDialog();
    dlg->CheckBoxScheduledUpdates->setChecked(true);
    QLineEdit* every = dlg->EditTimeEvery;
    every->clear();
    QTest::keyClicks(every, "1a2 b-3.Z");
    QCOMPARE(every->text(), QString("123"));
    QTest::keyClick(every, Qt::Key_Backspace);
    QCOMPARE(every->text(), QString("12"));
    QTest::keyClick(every, Qt::Key_Left);
    QTest::keyClick(every, Qt::Key_Backspace);
    QCOMPARE(every->text(), QString("2"));

    // The handler itself drops the letter: the validator behind it must not be what does the work.
    struct Key {
      int key;
      QString text;
      bool dropped;
    };
    const Key keys[] = {{Qt::Key_A, "a", true},  {Qt::Key_Space, " ", true},       {Qt::Key_Minus, "-", true},
                        {Qt::Key_7, "7", false}, {Qt::Key_Backspace, "\b", false}, {Qt::Key_Left, "", false}};
    for (const Key& k : keys) {
      QKeyEvent event(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
      QVERIFY2(dlg->EditTimeEveryKeyPress(event) == k.dropped, qPrintable(k.text));
    }

    // What arrives by paste never passes as a key press.
    every->end(false);
    QGuiApplication::clipboard()->setText("4x");
    every->paste();
    QCOMPARE(every->text(), QString("2"));
    QGuiApplication::clipboard()->setText("45");
    every->paste();
    QCOMPARE(every->text(), QString("245"));
  }

  void plusButtonAppendsANewFolderOnce_data() {
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("memoAfter");
    QTest::addColumn<QString>("titleAfter");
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
    QTest::newRow("a folder already listed changes nothing") << false << "/a\n/data\n/b"
                                                             << ""
                                                             << "/data"
                                                             << "/a\n/data\n/b"
                                                             << "";
    QTest::newRow("lines compare with their letter case") << false << "/Data"
                                                          << ""
                                                          << "/data"
                                                          << "/Data\n/data"
                                                          << "/data;";
    QTest::newRow("lines compare whole") << true << "/data/sub"
                                         << ""
                                         << "/data"
                                         << "/data/sub\n/data"
                                         << "/data;";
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
    other->setPlainText("/untouched");
    dlg->EditDBTitle->setText(title);
    dlg->EditDBTitle->setFocus();
    dlg->chooseFolder = [chosen] { return chosen; };
    (exclude ? dlg->SpeedButtonExcFolder : dlg->SpeedButtonIncFolder)->click();
    QCOMPARE(target->toPlainText(), memoAfter);
    QCOMPARE(other->toPlainText(), QString("/untouched"));
    QCOMPARE(dlg->EditDBTitle->text(), titleAfter);
    QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(target));
  }

  void newOpensEmptyWithTwelveHoursFromNow() {
    auto dlg = NewDialog();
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
    QCOMPARE(dlg->EditTimeEvery->text(), QString("12"));
    QCOMPARE(dlg->ComboBoxTimeEvery->currentText(), QString("Hour"));
    QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(dlg->EditDBTitle));
    // Both pickers read the wall clock now: a zone shift (the tests run in Madrid) would be an hour off.
    const int64_t now = NowUnixSeconds();
    const DatabaseForm form = dlg->Form();
    QVERIFY2(std::abs(form.start_date - now) <= 2, qPrintable(QString::number(form.start_date - now)));
    QVERIFY2(std::abs(form.start_time - now) <= 2, qPrintable(QString::number(form.start_time - now)));
    dlg->hide();
  }

  void editOpensWithTheRowsValues() {
    TEditDBMain dlg(inventory_, texts_, fmt_);
    dlg.SetEntry(ScheduledEntry());
    dlg.show();
    QCOMPARE(dlg.EditDBTitle->text(), QString("Photos"));
    QCOMPARE(dlg.MemoInclFolder->toPlainText(), QString("/media/cam/dcim\n/home/ana/Pictures\n"));
    QCOMPARE(dlg.MemoExclFolder->toPlainText(), QString("/media/cam/dcim/.thumbs\n"));
    QVERIFY(dlg.CheckBoxScheduledUpdates->isChecked());
    QVERIFY(dlg.DateTimePickerStartTime->isEnabled());
    QCOMPARE(dlg.EditTimeEvery->text(), QString("7"));
    QCOMPARE(dlg.ComboBoxTimeEvery->currentText(), QString("Day"));
    QCOMPARE(dlg.DateTimePickerStartDate->date(), QDate(2024, 2, 29));
    QCOMPARE(dlg.DateTimePickerStartTime->time(), QTime(7, 8, 9));
    QCOMPARE(dlg.focusWidget(), static_cast<QWidget*>(dlg.EditDBTitle));
    // Untouched pickers give back the stored moments to the second.
    QCOMPARE(dlg.Form().start_date, kLeapDayAfternoon);
    QCOMPARE(dlg.Form().start_time, kNovemberMorning);
    dlg.hide();

    // The pickers edit one half of each moment each, with no zone shift.
    dlg.show();
    dlg.DateTimePickerStartDate->setDate(QDate(2024, 3, 1));
    dlg.DateTimePickerStartTime->setTime(QTime(23, 0, 1));
    QCOMPARE(dlg.Form().start_date, kLeapDayAfternoon + 86400);
    QCOMPARE(dlg.Form().start_time, kNovemberMorning - (7 * 3600 + 8 * 60 + 9) + (23 * 3600 + 1));
    dlg.hide();
  }

  void editSchedulesOnlyOnTheCurrentYes_data() {
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("scheduledText");
    QTest::addColumn<bool>("checked");
    QTest::newRow("yes") << "Yes"
                         << "Yes" << true;
    QTest::newRow("no") << "Yes"
                        << "No" << false;
    QTest::newRow("empty") << "Yes"
                           << "" << false;
    QTest::newRow("yes of another language") << "Sí"
                                             << "Yes" << false;
    QTest::newRow("yes of this language") << "Sí"
                                          << "Sí" << true;
  }

  void editSchedulesOnlyOnTheCurrentYes() {
    QFETCH(QString, yes);
    QFETCH(QString, scheduledText);
    QFETCH(bool, checked);
    UiText texts;
    texts.Set("vCap4120", yes.toStdString());
    TEditDBMain dlg(inventory_, texts, fmt_);
    TDatabaseEntry e = ScheduledEntry();
    e.ScheduledText = scheduledText.toStdString();
    dlg.CheckBoxScheduledUpdates->setChecked(!checked);
    dlg.SetEntry(e);
    dlg.show();
    QCOMPARE(dlg.CheckBoxScheduledUpdates->isChecked(), checked);
    QCOMPARE(dlg.EditTimeEvery->isEnabled(), checked);
    dlg.hide();
  }

  void editOpensAnUnknownUnitAsHours() {
    TEditDBMain dlg(inventory_, texts_, fmt_);
    for (const char* unit : {"4", "-1", "x"}) {
      TDatabaseEntry e = ScheduledEntry();
      e.TimeEvery = unit;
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

  void okRefusesAnEmptyTitleOrIncludeMemo() {
    QFETCH(QString, title);
    QFETCH(QString, include);
    auto created = NewDialog();
    TEditDBMain edit(inventory_, texts_, fmt_);
    edit.showError = created->showError;
    edit.confirmMissing = created->confirmMissing;
    const TDatabaseEntry row = ScheduledEntry();
    edit.SetEntry(row);
    for (DatabaseDialogBase* dlg :
         {static_cast<DatabaseDialogBase*>(created.get()), static_cast<DatabaseDialogBase*>(&edit)}) {
      dlg->show();
      dlg->EditDBTitle->setText(title);
      dlg->MemoInclFolder->setPlainText(include);
      dlg->MemoExclFolder->setPlainText("/data/tmp");
      dlg->BitBtnOk->click();
      QVERIFY(dlg->isVisible());
      QCOMPARE(dlg->result(), int(QDialog::Rejected));
      QVERIFY(!dlg->registryChanged());
      dlg->hide();
    }
    QCOMPARE(inventory_.reads, 0);
    QCOMPARE(edit.Entry().NameDatabase, row.NameDatabase);
    QCOMPARE(edit.Entry().Include, row.Include);
    QCOMPARE(edit.Entry().Exclude, row.Exclude);
  }

  void cancelClosesAndChangesNothing() {
    TEditDBMain dlg(inventory_, texts_, fmt_);
    dlg.SetEntry(ScheduledEntry());
    dlg.show();
    dlg.EditDBTitle->setText("Changed");
    dlg.BitBtnCancel->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.registryChanged());
    QCOMPARE(dlg.Entry().NameDatabase, std::string("Photos"));
    QCOMPARE(inventory_.reads, 0);
  }
};

QTEST_MAIN(DatabaseDialogTest)
#include "database_dialog_test.moc"
