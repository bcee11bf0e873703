// The Search button at work: a whole run, the Stop from inside the run's event pump (button, Enter,
// closing the window), the clicks that must not start a run, and the invalid-size message.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <functional>
#include <memory>

#include "kit/lamp.h"
#include "shell/counter_texts.h"
#include "pages/found_file_model.h"
#include "pages/search_db_model.h"
#include "search/results_list.h"
#include "search_test_support.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

QString LabelText(const TQELMain& w, const char* name) {
  return Child<QLabel>(w, name)->text();
}

void StartSearch(TQELMain& w, const QString& text) {
  Child<QComboBox>(w, "ComboTypeYourSearch")->setEditText(text);
  Child<QPushButton>(w, "BitBtnSearch")->click();
}

bool AtRest(const TQELMain& w) {
  auto& mw = const_cast<TQELMain&>(w);
  return !mw.Run().search && Child<QPushButton>(w, "BitBtnSearch")->text() == "Search" &&
         !mw.ProgressBarSearch()->Working();
}

// Runs `action` once, the first time the search grid shows `row` as "Searching": the next event
// pump of the run then delivers it, as a user's click during the run would be.
void OnceSearching(TQELMain& w, int row, std::function<void()> action) {
  auto done = std::make_shared<bool>(false);
  QObject::connect(w.SearchDb(), &QAbstractItemModel::dataChanged, &w, [&w, row, action, done] {
    if (*done || w.SearchDb()->Rows()[row].TypeStatus != "02") return;
    *done = true;
    QTimer::singleShot(0, &w, action);
  });
}

}  // namespace

class SearchRunTest : public QObject {
  Q_OBJECT
 private slots:
  void wholeRunFillsTheListSortedByExtension();
  void stopFromInsideTheRun_data();
  void stopFromInsideTheRun();
  void clicksThatDoNotStartKeepTheResults();
  void invalidSizeIsShownAndNothingRuns();
};

// Three databases, one without index files: every readable row ends "Finish", the broken one shows
// its error, the hits appear sorted by extension with the header mark unchanged, and one non-modal
// message names the missing file.
void SearchRunTest::wholeRunFillsTheListSortedByExtension() {
  SearchHome home({{"Photos",
                    "photosaaaaaaa",
                    "/media/p/",
                    {{"b.txt", 'a', 10}, {"a.jpg", 'a', 2048}, {"Trips", 'f'}, {"c.jpg", 'a', 0}}},
                   {"Lost", "lostbbbbbbbbb", "/l/", {{"x.txt"}}, false},
                   {"Music", "musiccccccccc", "/m/", {{"song.mp3"}, {"notes.txt", 'a', 5}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  QCOMPARE(w.SearchDb()->Rows().size(), size_t{3});
  w.Search()->BitBtnAllDBClick();
  StartSearch(w, "*.jpg // *.txt // Trips");

  QVERIFY(AtRest(w));
  QVERIFY(!w.SelectFiles()->Updating());
  QStringList got;
  for (const TFoundFile& f : w.SelectFiles()->Rows()) got << QString::fromStdString(f.Name);
  QCOMPARE(got, (QStringList{"Trips", "a.jpg", "c.jpg", "b.txt", "notes.txt"}));
  QCOMPARE(w.SelectFiles()->Rows()[3].Folder, std::string("/media/p/"));
  QCOMPARE(w.SelectFiles()->Rows()[4].Database, std::string("Music"));
  QCOMPARE(Child<QTreeView>(w, "VSTSelectFilesINFO")->header()->sortIndicatorSection(), 1);

  QCOMPARE(LabelText(w, "PanelFoundFiles"), QString(" Found: 5"));
  QVERIFY(LabelText(w, "PanelTimeFiles").startsWith(" Time: "));
  QVERIFY(LabelText(w, "PanelTimeFiles").size() > 7);
  QCOMPARE(LabelText(w, "PanelSelectedFiles"), QString(" Selected: 0"));
  QCOMPARE(LabelText(w, "PanelSizeFiles"), QString(" Size: "));

  const auto& rows = w.SearchDb()->Rows();
  QCOMPARE(rows[0].TypeStatus, std::string("04"));
  QCOMPARE(rows[1].TypeStatus, std::string("06"));
  QCOMPARE(rows[2].TypeStatus, std::string("04"));
  QCOMPARE(rows[0].Status, std::string("Finish"));

  auto* errors = w.findChild<QMessageBox*>("SearchErrors");
  QVERIFY(errors);
  QVERIFY(errors->isVisible());
  QVERIFY(!errors->isModal());
  QVERIFY(errors->informativeText().contains("lostbbbbbbbbb"));
  QCOMPARE(w.findChildren<QMessageBox*>().size(), 1);
}

// More than 5000 item lines, so the run's check comes around. The stop arrives while the first
// database is searched: that row ends "Stopped", later ticked rows stay "Queued", the button is back
// to rest at once, and the hits found so far are shown sorted by extension.
void SearchRunTest::stopFromInsideTheRun_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("button") << "button";
  // The second click lands before the stopped run has unwound: it must not start a run inside it.
  QTest::newRow("button, then Search again at once") << "twice";
  QTest::newRow("Enter in the search box") << "enter";
  QTest::newRow("closing the window") << "close";
}

void SearchRunTest::stopFromInsideTheRun() {
  QFETCH(QString, how);
  SearchHome home({{"Big", "bigaaaaaaaaaa", "/b/", ManyItems(12000, "f")},
                   {"Small", "smallbbbbbbbb", "/s/", {{"s.txt"}}},
                   {"Other", "otherccccccccc", "/o/", {{"o.txt"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  w.Search()->BitBtnAllDBClick();
  bool stopped_at_once = false, close_accepted = false;
  OnceSearching(w, 0, [&] {
    QVERIFY(w.Run().search);
    QCOMPARE(Child<QPushButton>(w, "BitBtnSearch")->text(), QString("Stop Search"));
    QVERIFY(w.ProgressBarSearch()->Working());
    if (how == "button" || how == "twice") {
      Child<QPushButton>(w, "BitBtnSearch")->click();
      if (how == "twice") Child<QPushButton>(w, "BitBtnSearch")->click();
    } else if (how == "enter") {
      QTest::keyClick(Child<QComboBox>(w, "ComboTypeYourSearch")->lineEdit(), Qt::Key_Return);
    } else {
      close_accepted = w.close();
    }
    stopped_at_once = AtRest(w);
  });
  StartSearch(w, "*.txt // *.log");

  QVERIFY(stopped_at_once);
  QVERIFY(AtRest(w));
  if (how == "close") QVERIFY(close_accepted);
  const auto& rows = w.SearchDb()->Rows();
  QCOMPARE(rows[0].Status, std::string("Stopped"));
  QCOMPARE(rows[0].TypeStatus, std::string("03"));
  QCOMPARE(rows[1].Status, std::string("Queued"));
  QCOMPARE(rows[2].Status, std::string("Queued"));

  const auto& found = w.SelectFiles()->Rows();
  QVERIFY(!found.empty());
  QVERIFY(found.size() < 12000);
  QVERIFY(std::is_sorted(found.begin(), found.end(), [](const TFoundFile& a, const TFoundFile& b) {
    return CompareFoundFiles(a, b, 3) < 0;
  }));
  QCOMPARE(found.front().ExtensionKey, std::string(".log"));
  QCOMPARE(LabelText(w, "PanelFoundFiles"), QString::fromStdString(FoundCounterText(
                                                static_cast<int64_t>(found.size()), w.Words())));
}

// Empty text, nothing ticked, or only blanks: the click restores the rest state and the previous
// results stay as they were.
void SearchRunTest::clicksThatDoNotStartKeepTheResults() {
  SearchHome home({{"Photos", "photosaaaaaaa", "/p/", {{"a.jpg"}, {"b.jpg"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  w.Search()->BitBtnAllDBClick();
  StartSearch(w, "*.jpg");
  QCOMPARE(w.SelectFiles()->Rows().size(), size_t{2});
  const QString found = LabelText(w, "PanelFoundFiles");

  StartSearch(w, "   ");
  QVERIFY(AtRest(w));
  w.Search()->BitBtnNoneDBClick();
  StartSearch(w, "*.jpg");
  QVERIFY(AtRest(w));
  QCOMPARE(w.SelectFiles()->Rows().size(), size_t{2});
  QCOMPARE(LabelText(w, "PanelFoundFiles"), found);
  QCOMPARE(w.SearchDb()->Rows()[0].Status, std::string());
}

// A size that is no 64-bit integer (digits can still be too many) shows the conversion message; the
// run does not start, so the results stay. An empty size edit is set to "0" when the run reads it.
void SearchRunTest::invalidSizeIsShownAndNothingRuns() {
  SearchHome home({{"Photos", "photosaaaaaaa", "/p/", {{"a.jpg", 'a', 100}, {"b.jpg", 'a', 5000}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  w.Search()->BitBtnAllDBClick();
  Child<QCheckBox>(w, "CheckSize")->setChecked(true);
  Child<QLineEdit>(w, "EditSize01")->setText("");
  Child<QLineEdit>(w, "EditSize02")->setText("1");  // 0 .. 1 KB
  StartSearch(w, "*.jpg");
  QCOMPARE(Child<QLineEdit>(w, "EditSize01")->text(), QString("0"));
  QCOMPARE(w.SelectFiles()->Rows().size(), size_t{1});

  Child<QLineEdit>(w, "EditSize02")->setText("99999999999999999999");
  QString shown;
  CloseNextModal(&shown);
  StartSearch(w, "*.jpg");
  QVERIFY(shown.startsWith("\"99999999999999999999\" is an invalid integer"));
  QVERIFY(AtRest(w));
  QCOMPARE(w.SelectFiles()->Rows().size(), size_t{1});
  QCOMPARE(w.SearchDb()->Rows()[0].Status, std::string("Finish"));
}

QTEST_MAIN(SearchRunTest)
#include "search_run_test.moc"
