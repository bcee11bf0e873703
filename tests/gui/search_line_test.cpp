// The search line and the filters as a user meets them: what is typed is what is searched, the prompt
// goes away on the first keystroke, a date's day can be typed, and a database unticked during a
// run is not searched when its turn comes.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "pages/found_file_model.h"
#include "pages/search_db_model.h"
#include "search_test_support.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

class SearchLineTest : public QObject {
  Q_OBJECT
 private slots:
  void typedTextIsSearchedText_data();
  void typedTextIsSearchedText();
  void promptIsReplacedByTyping();
  void dayOfADateCanBeTyped();
  void databaseUntickedDuringRunIsSkipped();
};

// The preset list must not complete what is typed: "*" stays "*" (every file), "*.m" stays "*.m".
void SearchLineTest::typedTextIsSearchedText_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("found");
  QTest::newRow("a star, a preset begins with it") << "*"
                                                   << " Found: 5";
  QTest::newRow("the start of a preset") << "*.m"
                                         << " Found: 3";
  QTest::newRow("a preset's first term") << "*.txt"
                                         << " Found: 1";
}

void SearchLineTest::typedTextIsSearchedText() {
  QFETCH(QString, typed);
  QFETCH(QString, found);
  SearchHome home({{"Disk", "diskaaaaaaaaa", "/d/", {{"a.txt"}, {"b.mp3"}, {"c.mp4"}, {"d.mkv"}, {"m"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.Search()->BitBtnAllDBClick();
  QLineEdit* edit = w.Search()->ComboTypeYourSearch->lineEdit();
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, typed);
  QCOMPARE(w.Search()->ComboTypeYourSearch->currentText(), typed);
  QTest::keyClick(edit, Qt::Key_Return);  // Enter searches
  QCOMPARE(w.Search()->ComboTypeYourSearch->currentText(), typed);
  QCOMPARE(Child<QLabel>(w, "PanelFoundFiles")->text(), found);
}

// A click into the box while it shows "Type Your Search" selects that text, so typing replaces it;
// once the user's own text is there, a click places the cursor as usual.
void SearchLineTest::promptIsReplacedByTyping() {
  Home home;
  TQELMain w(home.Folders());
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QLineEdit* edit = w.Search()->ComboTypeYourSearch->lineEdit();
  QCOMPARE(edit->text(), "Type Your Search");
  QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
  QTRY_COMPARE(edit->selectedText(), "Type Your Search");
  QTest::keyClicks(edit, "*.jpg");
  QCOMPARE(w.Search()->ComboTypeYourSearch->currentText(), "*.jpg");

  w.Search()->BitBtnSearch->setFocus();
  QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
  QTest::qWait(0);
  QVERIFY(edit->selectedText().isEmpty());
}

// Each part of the date is typed in its own section: day, month and year alike.
void SearchLineTest::dayOfADateCanBeTyped() {
  Home home;
  TQELMain w(home.Folders());
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.Search()->CheckDate->setChecked(true);
  QDateEdit* picker = w.Search()->DateTimePicker01;
  picker->setDate(QDate(2024, 3, 9));
  picker->setFocus();
  const QString format = picker->displayFormat();
  const std::pair<QDateTimeEdit::Section, const char*> kTyped[] = {{QDateTimeEdit::DaySection, "17"},
                                                                   {QDateTimeEdit::MonthSection, "05"},
                                                                   {QDateTimeEdit::YearSection, "2021"}};
  for (const auto& [section, digits] : kTyped) {
    picker->setSelectedSection(section);  // as a click or Tab into the section does
    QTest::keyClicks(picker, digits);
  }
  QTest::keyClick(picker, Qt::Key_Return);
  QVERIFY2(picker->date() == QDate(2021, 5, 17), qPrintable(format + " " + picker->date().toString()));
}

// The run reads a row's tick when it reaches the row: unticking a database still waiting skips it.
void SearchLineTest::databaseUntickedDuringRunIsSkipped() {
  SearchHome home({{"Big", "bigaaaaaaaaaa", "/b/", ManyItems(12000, "f")},
                   {"Small", "smallbbbbbbbb", "/s/", {{"s.txt"}}},
                   {"Other", "othercccccccc", "/o/", {{"o.txt"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  w.Search()->BitBtnAllDBClick();
  bool unticked = false;
  QObject::connect(w.SearchDb(), &QAbstractItemModel::dataChanged, &w, [&] {
    if (unticked || w.SearchDb()->Rows()[0].TypeStatus != "02") return;
    unticked = true;
    // Delivered by the run's next event pump, as a click in the grid would be.
    QTimer::singleShot(0, &w, [&] { w.SearchDb()->SetChecked(2, false); });
  });
  w.Search()->ComboTypeYourSearch->setEditText("*.txt");
  w.Search()->BitBtnSearch->click();
  QVERIFY(unticked);
  const auto& rows = w.SearchDb()->Rows();
  QCOMPARE(rows[0].Status, "Finish");
  QCOMPARE(rows[1].Status, "Finish");
  QCOMPARE(rows[2].Status, "");  // unticked: not searched, no status word
  for (const TFoundFile& f : w.SelectFiles()->Rows()) QVERIFY2(f.Database != "Other", f.Name.c_str());
  QCOMPARE(Child<QLabel>(w, "PanelFoundFiles")->text(), " Found: 6,001");
}

QTEST_MAIN(SearchLineTest)
#include "search_line_test.moc"
