// The databases chosen for a search and the search that follows the typing: ticks survive every
// rebuild of "Select Database to Search" (the window's own writes, another process's), a search with
// nothing ticked says so in the hint bar, and search as you type runs one search per pause, for the
// text in the box, stopping a run of an older text.
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/catalogue_lock.h"
#include "core/registry.h"
#include "pages/found_file_model.h"
#include "pages/search_db_model.h"
#include "search_test_support.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

std::vector<std::string> Ticked(const TQELMain& w) {
  std::vector<std::string> out;
  for (const auto& r : w.SearchDb()->Rows())
    if (r.Checked) out.push_back(r.RealName);
  return out;
}

int RowOf(const TQELMain& w, const std::string& real_name) {
  const auto& rows = w.SearchDb()->Rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].RealName == real_name) return static_cast<int>(i);
  return -1;
}

TDatabaseEntry Registered(const std::string& title, const std::string& real_name) {
  TDatabaseEntry e;
  e.NameDatabase = title;
  e.RealName = real_name;
  e.TotalItems = e.Items = "1";
  e.Include = "/x[///]";
  e.SizeDatabase = "100";
  e.LastUpdate = e.StartDate = e.StartTime = "1700000000";
  e.Every = "12";
  e.TimeEvery = "1";
  e.ID = "<null>";
  return e;
}

}  // namespace

class SearchChoiceTest : public QObject {
  Q_OBJECT
 private slots:
  void ticksSurviveEveryRewrite_data();
  void ticksSurviveEveryRewrite();
  void nothingTickedSaysSoInTheHintBar();
  void burstOfKeysRunsOneSearchForTheLastText();
  void keysAreHandledWhileASearchWaits();
  void newTextStopsTheRunUnderWay();
  void typingSearchesNothingWhileSwitchedOff();
};

// Two of three databases ticked, then the registry is rewritten: by the window itself, or by another
// process that adds a database and drops one (as `qel new` and `qel delete` would).
void SearchChoiceTest::ticksSurviveEveryRewrite_data() {
  QTest::addColumn<bool>("by_another_process");
  QTest::newRow("the window's own write") << false;
  QTest::newRow("another process's write") << true;
}

void SearchChoiceTest::ticksSurviveEveryRewrite() {
  QFETCH(bool, by_another_process);
  SearchHome home({{"One", "oneaaaaaaaaaa", "/1/", {{"a.txt"}}},
                   {"Two", "twobbbbbbbbbb", "/2/", {{"b.txt"}}},
                   {"Three", "threecccccccc", "/3/", {{"c.txt"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  QCOMPARE(w.SearchDb()->rowCount(), 3);
  w.SearchDb()->SetChecked(RowOf(w, "oneaaaaaaaaaa"), true);
  w.SearchDb()->SetChecked(RowOf(w, "threecccccccc"), true);

  if (by_another_process) {
    const std::string folder = home.Folders().databases;
    auto load = ReadDataBases(folder, w.Words());
    QVERIFY(static_cast<bool>(load));
    std::vector<TDatabaseEntry> rows;
    for (const auto& e : load->rows)
      if (e.RealName != "threecccccccc") rows.push_back(e);
    rows.push_back(Registered("Four", "fourdddddddddd"));
    QVERIFY(!WriteDataBases(folder, rows));
    QVERIFY(w.RefreshRegistry());
    QCOMPARE(Ticked(w), std::vector<std::string>{"oneaaaaaaaaaa"});  // Three went, Four came unticked
    QVERIFY(RowOf(w, "fourdddddddddd") >= 0);
    QCOMPARE(w.SearchDb()->Rows()[static_cast<size_t>(RowOf(w, "oneaaaaaaaaaa"))].Status, "Queued");
  } else {
    QVERIFY(w.WriteDataBases());
    QCOMPARE(Ticked(w), (std::vector<std::string>{"oneaaaaaaaaaa", "threecccccccc"}));
  }
  // The next Enter searches what is still ticked.
  w.Search()->ComboTypeYourSearch->setEditText("*.txt");
  w.Search()->BitBtnSearch->click();
  QCOMPARE(Child<QLabel>(w, "PanelFoundFiles")->text(), by_another_process ? " Found: 1" : " Found: 2");
}

// Enter with nothing ticked runs nothing and says why; the results of the last search are kept.
void SearchChoiceTest::nothingTickedSaysSoInTheHintBar() {
  SearchHome home({{"One", "oneaaaaaaaaaa", "/1/", {{"a.txt"}, {"b.txt"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.Search()->BitBtnAllDBClick();
  w.Search()->ComboTypeYourSearch->setEditText("*.txt");
  w.Search()->BitBtnSearch->click();
  QCOMPARE(w.SelectFiles()->rowCount(), 2);
  QVERIFY(w.PanelHelpInfo->text() != w.Texts().Text("vHlp0402").c_str());

  w.Search()->BitBtnNoneDBClick();
  QSignalSpy ended(w.Search(), &SearchPage::SearchEnded);
  w.Search()->BitBtnSearch->click();
  QCOMPARE(ended.count(), 0);
  QCOMPARE(w.PanelHelpInfo->text(), QString::fromStdString(w.Texts().Text("vHlp0402")));
  QVERIFY(w.PanelHelpInfo->text().startsWith("No database is ticked"));
  QCOMPARE(w.SelectFiles()->rowCount(), 2);
  QVERIFY(!w.Run().search);
}

// Keys typed one after another, without a pause between them, run exactly one search, for the text
// the box holds after the last key, to its end.
void SearchChoiceTest::burstOfKeysRunsOneSearchForTheLastText() {
  SearchHome home({{"Disk", "diskaaaaaaaaa", "/d/", {{"a.txt"}, {"b.mp3"}, {"c.mp4"}, {"d.mkv"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.Search()->SetSearchAsYouType(true);
  w.Search()->BitBtnAllDBClick();
  QSignalSpy ended(w.Search(), &SearchPage::SearchEnded);
  QLineEdit* edit = w.Search()->ComboTypeYourSearch->lineEdit();
  edit->setFocus();
  QCoreApplication::processEvents();  // the prompt's deferred select-all, before the user's text
  edit->clear();
  QTest::keyClicks(edit, "*.mp");
  QCOMPARE(ended.count(), 0);  // nothing before the pause
  QTRY_COMPARE(ended.count(), 1);
  QCOMPARE(ended[0][0].toString(), "*.mp");
  QCOMPARE(ended[0][1].toBool(), false);  // run to its end
  QCOMPARE(Child<QLabel>(w, "PanelFoundFiles")->text(), " Found: 2");
  QTest::qWait(3 * SearchPage::kTypingPauseMs);
  QCOMPARE(ended.count(), 1);  // and no second one
}

// A search that cannot go on (its database's files are locked by a writer) leaves the window free: a
// key that reaches the event loop meanwhile is handled while the run still waits, and the run then
// ends with its hits. A window that searched on the window thread would take the key only after the
// lock is let go (a helper thread lets it go after a while, so such a window fails instead of
// hanging).
void SearchChoiceTest::keysAreHandledWhileASearchWaits() {
  SearchHome home({{"Disk", "diskaaaaaaaaa", "/d/", {{"a.txt"}, {"b.txt"}, {"c.mp3"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.Search()->BitBtnAllDBClick();
  QLineEdit* edit = w.Search()->ComboTypeYourSearch->lineEdit();
  w.Search()->ComboTypeYourSearch->setEditText("*.txt");

  auto writer = RegistryLock::Acquire(home.Folders().databases, RegistryLock::Mode::kExclusive);
  QVERIFY(writer.ok());
  std::mutex mutex;
  std::condition_variable changed;
  bool key_seen = false, let_go_early = false;
  std::thread releaser([&] {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return key_seen; })) let_go_early = true;
    writer->Release();
  });

  bool search_was_running = false;
  QString text_seen;
  QObject::connect(edit, &QLineEdit::textChanged, &w, [&](const QString& text) {
    const std::lock_guard lock(mutex);
    if (key_seen) return;
    key_seen = true;
    search_was_running = w.Run().search;
    text_seen = text;
    changed.notify_one();
  });
  QTimer::singleShot(0, &w, [&] {
    edit->setFocus();
    edit->end(false);
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
  });
  QSignalSpy ended(w.Search(), &SearchPage::SearchEnded);
  w.Search()->BitBtnSearch->click();
  releaser.join();

  QVERIFY2(!let_go_early, "the key waited for the search");
  QVERIFY(search_was_running);
  QCOMPARE(text_seen, "*.txtx");
  QCOMPARE(ended.count(), 1);
  QCOMPARE(ended[0][0].toString(), "*.txt");
  QCOMPARE(ended[0][1].toBool(), false);
  QCOMPARE(w.SelectFiles()->rowCount(), 2);
  QCOMPARE(Child<QLabel>(w, "PanelFoundFiles")->text(), " Found: 2");
}

// A text typed while a run of an older text goes on stops that run; the search of the new text
// starts once it has unwound, and its rows are what the list shows.
void SearchChoiceTest::newTextStopsTheRunUnderWay() {
  SearchHome home({{"Big", "bigaaaaaaaaaa", "/b/", ManyItems(20000, "f")},
                   {"Small", "smallbbbbbbbb", "/s/", {{"s.txt"}, {"t.log"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.Search()->SetSearchAsYouType(true);
  w.Search()->BitBtnAllDBClick();
  QLineEdit* edit = w.Search()->ComboTypeYourSearch->lineEdit();
  edit->setFocus();
  QCoreApplication::processEvents();  // the prompt's deferred select-all, before the user's text
  edit->clear();
  bool typed = false;
  QObject::connect(w.SearchDb(), &QAbstractItemModel::dataChanged, &w, [&] {
    if (typed || w.SearchDb()->Rows()[0].TypeStatus != "02") return;
    typed = true;
    // Inside the first run: more keys, and a run long enough for the pause to end inside it.
    QTest::keyClicks(edit, "1.log");
    QTest::qWait(2 * SearchPage::kTypingPauseMs);
  });
  QSignalSpy ended(w.Search(), &SearchPage::SearchEnded);
  QTest::keyClicks(edit, "f");
  QTRY_COMPARE(ended.count(), 2);
  QVERIFY(typed);
  QCOMPARE(ended[0][0].toString(), "f");
  QCOMPARE(ended[0][1].toBool(), true);  // stopped for the newer text
  QCOMPARE(ended[1][0].toString(), "f1.log");
  QCOMPARE(ended[1][1].toBool(), false);
  QCOMPARE(w.SearchDb()->Rows()[0].Status, "Finish");
  for (const TFoundFile& f : w.SelectFiles()->Rows()) {
    QVERIFY2(QString::fromStdString(f.Name).startsWith("f1"), f.Name.c_str());
    QVERIFY2(QString::fromStdString(f.Name).endsWith(".log"), f.Name.c_str());
  }
  QVERIFY(w.SelectFiles()->rowCount() > 0);
  QTest::qWait(3 * SearchPage::kTypingPauseMs);
  QCOMPARE(ended.count(), 2);
}

// Off (the first state), typing searches nothing: Enter and the button keep their role.
void SearchChoiceTest::typingSearchesNothingWhileSwitchedOff() {
  SearchHome home({{"Disk", "diskaaaaaaaaa", "/d/", {{"a.txt"}}}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QVERIFY(!w.Search()->SearchAsYouType());
  w.Search()->BitBtnAllDBClick();
  QSignalSpy ended(w.Search(), &SearchPage::SearchEnded);
  QLineEdit* edit = w.Search()->ComboTypeYourSearch->lineEdit();
  edit->setFocus();
  QCoreApplication::processEvents();  // the prompt's deferred select-all, before the user's text
  edit->clear();
  QTest::keyClicks(edit, "a.txt");
  QTest::qWait(3 * SearchPage::kTypingPauseMs);
  QCOMPARE(ended.count(), 0);
  QTest::keyClick(edit, Qt::Key_Return);
  QCOMPARE(ended.count(), 1);
  QCOMPARE(Child<QLabel>(w, "PanelFoundFiles")->text(), " Found: 1");
}

QTEST_MAIN(SearchChoiceTest)
#include "search_choice_test.moc"
