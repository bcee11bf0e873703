// The results grid holding a search's hits as raw values: cells worded when painted, header sorts
// made on the caller's thread or, for many rows, from ranks made on another thread, and a new
// search's rows replacing the old ones without leaving anything behind.
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pages/found_file_model.h"
#include "search/found_rows.h"
#include "search/results_list.h"
#include "search_test_support.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

struct Hit {
  std::string name, folder;
  char type;
  std::string size, modified, database;
};

// Rows that are odd in every column: case twins, names without or with several dots, a NUL byte and
// a high byte, folders and a type letter that is neither, sizes and times that are not plain numbers,
// databases that differ only by case, ties everywhere (so the order of level rows shows).
const std::vector<Hit> kOddHits = {
    {"Zebra.TXT", "/m/b/", 'a', "10", "1600000000", "Disk"},
    {"apple.txt", "/m/b/", 'a', "9", "1600000000", "disk"},
    {"Apple.txt", "/m/B/", 'a', "1024", "1500000000", "Disk"},
    {"docs", "/m/", 'f', "0", "1700000000", "Photos"},
    {"README", "/m/", 'a', "007", "abc", "Disk"},
    {std::string("nul\0.jpg", 8), "/m/a/", 'A', "-5", "1600000000", "Photos"},
    {"\xC3\xA9t\xC3\xA9.jpg", "/m/a/", 'a', "0", "1", "Disk"},
    {"x.tar.gz", "/m/a/", 'a', "9223372036854775807", "1600000000", ""},
    {"archive.", "/m/", 'z', "", "1600000000", "disk"},
    {"Docs", "/m/B/", 'F', "0", "1700000000", "Photos"},
    {"apple.TXT", "/m/b/", 'a', "9", "-1", "Disk"},
    {".hidden", "/m/", 'a', "3", "1600000000", "Disk"},
};

struct Words {
  UiText texts;
  TableWords words{texts};
};

std::shared_ptr<FoundRows> Store(const std::vector<Hit>& hits) {
  auto rows = std::make_shared<FoundRows>();
  for (const Hit& h : hits) rows->Add(h.name, h.folder, h.type, h.size, h.modified, h.database);
  return rows;
}

// The hits as a search used to hand them over: every text made at once, tagged with their place.
std::vector<TFoundFile> Made(const std::vector<Hit>& hits, const ShownText& words) {
  std::vector<TFoundFile> rows;
  for (size_t i = 0; i < hits.size(); ++i) {
    const Hit& h = hits[i];
    rows.push_back(MakeFoundFile(h.name, h.folder, h.type, h.size, h.modified, h.database, words));
    rows.back().ImageIndex = static_cast<int32_t>(i);
  }
  return rows;
}

// A row told apart by its name and folder (the odd table has no two rows alike in both).
std::vector<std::string> Keys(const std::vector<TFoundFile>& rows) {
  std::vector<std::string> keys;
  for (const TFoundFile& f : rows) keys.push_back(f.Folder + "|" + f.Name);
  return keys;
}
std::vector<std::string> Keys(const FoundFileModel& m) {
  std::vector<std::string> keys;
  for (const TFoundFile& f : m.Rows()) keys.push_back(f.Folder + "|" + f.Name);
  return keys;
}

// Sorts and waits for a sort that was left pending for its ranks.
void SortAndWait(FoundFileModel& m, int column, bool descending, QItemSelectionModel* keep = nullptr) {
  m.SortBy(column, descending, keep);
  QTRY_VERIFY(!m.SortPending());
}

}  // namespace

class ResultsGridTest : public QObject {
  Q_OBJECT
 private slots:
  void cellsAreTheTextsMadeAtOnce();
  void sortsMatchTheRowByRowOrder_data();
  void sortsMatchTheRowByRowOrder();
  void pendingSortKeepsTheSelectionAndGivesWayToNewRows();
  void newRowsReleaseTheOldOnes();
  void repeatSearchesInTheWindow();
};

// What the grid paints for each cell is the text a hit made at once carries, odd values included.
void ResultsGridTest::cellsAreTheTextsMadeAtOnce() {
  Words w;
  FoundFileModel m(QStringList(FoundFileModel::kColumnCount, "h"));
  m.SetWords(&w.words);
  m.ShowFound(Store(kOddHits));
  std::vector<TFoundFile> expected = Made(kOddHits, w.words);
  SortFoundFiles(expected, 3, false);  // the order a search ends in
  QCOMPARE(m.rowCount(), static_cast<int>(expected.size()));
  QCOMPARE(Keys(m), Keys(expected));
  for (int r = 0; r < m.rowCount(); ++r) {
    for (int c = 1; c < FoundFileModel::kColumnCount; ++c) {
      const std::string& want = expected[static_cast<size_t>(r)].Field(c);
      QCOMPARE(m.data(m.index(r, c), Qt::DisplayRole).toString(),
               QString::fromUtf8(want.data(), static_cast<qsizetype>(want.size())));
      QCOMPARE(m.Rows().Field(static_cast<size_t>(r), c), want);
    }
  }
}

void ResultsGridTest::sortsMatchTheRowByRowOrder_data() {
  QTest::addColumn<bool>("background");
  QTest::addColumn<QList<int>>("clicks");  // column, negative for descending
  for (bool background : {false, true}) {
    const char* way = background ? "ranks on another thread" : "ranks made at the click";
    for (int column = 1; column <= 6; ++column) {
      QTest::addRow("%s: column %d up", way, column) << background << QList<int>{column};
      QTest::addRow("%s: column %d down", way, column) << background << QList<int>{-column};
    }
    // Each sort keeps level rows where the one before put them.
    QTest::addRow("%s: a chain", way) << background << QList<int>{6, -4, 2, 1, -3, 5, -6, 1, 4};
    QTest::addRow("%s: hidden columns leave the order", way) << background << QList<int>{2, 7, 0, 10};
  }
}

void ResultsGridTest::sortsMatchTheRowByRowOrder() {
  QFETCH(bool, background);
  QFETCH(QList<int>, clicks);
  Words w;
  FoundFileModel m(QStringList(FoundFileModel::kColumnCount, "h"));
  m.SetWords(&w.words);
  m.SetBackgroundRanksFrom(background ? 0 : 1000000);
  m.ShowFound(Store(kOddHits));
  std::vector<TFoundFile> expected = Made(kOddHits, w.words);
  SortFoundFiles(expected, 3, false);
  QCOMPARE(Keys(m), Keys(expected));
  for (int click : clicks) {
    const int column = std::abs(click);
    SortFoundFiles(expected, column, click < 0);
    SortAndWait(m, column, click < 0);
    QVERIFY2(Keys(m) == Keys(expected), qPrintable(QString("after column %1").arg(click)));
  }
}

// A sort asked while its ranks are still being made is done when they come, on the rows then
// selected; rows that replace the shown ones drop it.
void ResultsGridTest::pendingSortKeepsTheSelectionAndGivesWayToNewRows() {
  Words w;
  std::vector<Hit> many;
  for (int i = 0; i < 3000; ++i)
    many.push_back(
        {"f" + std::to_string((i * 7919) % 3000) + ".txt", "/m/", 'a', std::to_string(i % 97), "1", "D"});
  FoundFileModel m(QStringList(FoundFileModel::kColumnCount, "h"));
  m.SetWords(&w.words);
  m.SetBackgroundRanksFrom(0);
  QItemSelectionModel selection(&m);
  m.ShowFound(Store(many));
  const QString chosen = m.data(m.index(5, 1), Qt::DisplayRole).toString();
  selection.select(m.index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QSignalSpy done(&m, &FoundFileModel::PendingSortDone);
  // The ranks are reported through the event loop, which has not run since the rows came.
  m.SortBy(1, true, &selection);
  QVERIFY(m.SortPending());
  QTRY_VERIFY(!m.SortPending());
  QCOMPARE(done.count(), 1);
  const QModelIndexList rows = selection.selectedRows();
  QCOMPARE(rows.size(), 1);
  QCOMPARE(m.data(rows.front().siblingAtColumn(1), Qt::DisplayRole).toString(), chosen);
  QCOMPARE(m.data(m.index(0, 1), Qt::DisplayRole).toString(), QString("f999.txt"));  // text order, down

  // A sort left pending, then new rows: the sort is dropped, and ranks made for the old rows are not
  // taken for the new.
  m.ShowFound(Store(many));
  m.SortBy(4, false);
  m.ShowFound(Store(kOddHits));
  QVERIFY(!m.SortPending());
  std::vector<TFoundFile> expected = Made(kOddHits, w.words);
  SortFoundFiles(expected, 3, false);
  QTest::qWait(50);
  QCOMPARE(Keys(m), Keys(expected));
  SortFoundFiles(expected, 4, false);
  SortAndWait(m, 4, false);
  QCOMPARE(Keys(m), Keys(expected));
}

// The rows of a search are let go when the next search's rows come (once the thread making their
// ranks has let go of them too), and Clear lets them go at once.
void ResultsGridTest::newRowsReleaseTheOldOnes() {
  FoundFileModel m(QStringList(FoundFileModel::kColumnCount, "h"));
  m.SetBackgroundRanksFrom(0);
  std::shared_ptr<FoundRows> first = Store(kOddHits);
  const std::weak_ptr<FoundRows> old = first;
  m.ShowFound(std::move(first));
  QCOMPARE(m.rowCount(), static_cast<int>(kOddHits.size()));
  m.ShowFound(Store({kOddHits[0], kOddHits[1]}));
  QCOMPARE(m.rowCount(), 2);
  QTRY_VERIFY(old.expired());

  std::shared_ptr<FoundRows> second = Store(kOddHits);
  const std::weak_ptr<FoundRows> shown = second;
  m.ShowFound(std::move(second));
  m.Clear();
  QCOMPARE(m.rowCount(), 0);
  QTRY_VERIFY(shown.expired());
}

// Searches one after another in the window, with a sort and a selection between them: each shows
// its own rows, sorted as asked, and the counters follow.
void ResultsGridTest::repeatSearchesInTheWindow() {
  std::vector<Item> items = ManyItems(300, "n");
  items.push_back({"folder", 'f'});
  SearchHome home({{"Disk", "diskaaaaaaaaa", "/media/d/", items}});
  TQELMain w(home.Folders());
  LoadAtStartUp(w);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.Search()->BitBtnAllDBClick();
  auto* box = Child<QComboBox>(w, "ComboTypeYourSearch");
  auto* view = Child<QTreeView>(w, "VSTSelectFilesINFO");
  FoundFileModel* m = w.SelectFiles();
  m->SetBackgroundRanksFrom(0);
  for (const char* text : {"*", "n1", "*", "*.log", "folder"}) {
    box->setEditText(text);
    Child<QPushButton>(w, "BitBtnSearch")->click();
    const auto rows = m->Rows();
    for (const TFoundFile& f : rows)
      QVERIFY2(QString::fromStdString(f.Name).contains(QString(text).remove('*')), f.Name.c_str());
    // Folders first, then by extension, as a search ends.
    for (size_t r = 1; r < rows.size(); ++r)
      QVERIFY(CompareExtensionKeys(rows[r - 1].ExtensionKey, rows[r].ExtensionKey) <= 0);
    view->selectAll();
    SortAndWait(*m, 4, true, view->selectionModel());
    QCOMPARE(view->selectionModel()->selectedRows().size(), m->rowCount());
  }
  QCOMPARE(m->rowCount(), 1);
  QCOMPARE(m->Rows()[0].Name, std::string("folder"));
}

QTEST_MAIN(ResultsGridTest)
#include "results_grid_test.moc"
