// The results list's selection as the user makes it (Ctrl+A, Shift and Ctrl clicks) and across header
// sorts: the same rows stay selected, the Selected / Size counters follow, and the model keeps its
// contract while its rows are re-ordered under a selection.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <set>

#include "pages/found_file_model.h"
#include "shell/counter_texts.h"
#include "search/results_list.h"
#include "search_test_support.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

// 40 hits of one database with names, sizes and times in different orders, some of them level.
std::vector<Item> Hits() {
  std::vector<Item> items;
  for (int n = 0; n < 40; ++n) {
    items.push_back({"f" + std::to_string((n * 17) % 40) + (n % 3 ? ".jpg" : ".txt"), n % 10 ? 'a' : 'f',
                     (n % 7) * 1000, 1600000000 + (n % 5) * 3600});
  }
  return items;
}

struct Searched {
  SearchHome home;
  TQELMain w;
  QTreeView* view = nullptr;
  FoundFileModel* model = nullptr;

  Searched() : home({{"Disk", "diskaaaaaaaaa", "/media/d/", Hits()}}), w(home.Folders()) {
    LoadAtStartUp(w);
    w.resize(1200, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Search()->BitBtnAllDBClick();
    Child<QComboBox>(w, "ComboTypeYourSearch")->setEditText("*");
    Child<QPushButton>(w, "BitBtnSearch")->click();
    view = Child<QTreeView>(w, "VSTSelectFilesINFO");
    model = w.SelectFiles();
  }
  // Names and folders tell rows apart (no two hits share both).
  std::string Key(int row) const {
    const TFoundFile& f = model->Rows()[static_cast<size_t>(row)];
    return f.Folder + f.Name;
  }
  std::set<std::string> Selected() const {
    std::set<std::string> keys;
    for (const QModelIndex& i : view->selectionModel()->selectedRows()) keys.insert(Key(i.row()));
    return keys;
  }
  void Click(int row, Qt::KeyboardModifiers modifiers) {
    view->scrollTo(model->index(row, 1));
    const QRect cell = view->visualRect(model->index(row, 1));
    QVERIFY(view->viewport()->rect().contains(cell.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, cell.center());
  }
  void Sort(int column) { w.Search()->VSTSelectFilesINFOHeaderClick(column, Qt::LeftButton); }
  // The counters as the rules make them from the rows selected now, row by row.
  QString ExpectedCounters() {
    std::vector<TFoundFile> chosen;  // the grid makes its rows when they are read
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
      chosen.push_back(model->Rows()[static_cast<size_t>(i.row())]);
    std::vector<const TFoundFile*> rows;
    for (const TFoundFile& f : chosen) rows.push_back(&f);
    return QString::fromStdString(
        SelectedCounterText(static_cast<int64_t>(rows.size()), w.Words()) + "|" +
        SizeCounterText(rows, w.Words()));
  }
  QString Counters() const {
    return Child<QLabel>(w, "PanelSelectedFiles")->text() + "|" + Child<QLabel>(w, "PanelSizeFiles")->text();
  }
};

}  // namespace

class ResultsSelectionTest : public QObject {
  Q_OBJECT
 private slots:
  void selectAllIsOneRangeAndSurvivesEverySort();
  void scatteredSelectionFollowsItsRowsThroughSorts();
  void shiftExtensionsAfterASortAddToTheSelection();
};

void ResultsSelectionTest::selectAllIsOneRangeAndSurvivesEverySort() {
  Searched s;
  QAbstractItemModelTester tester(s.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QCOMPARE(s.model->rowCount(), 40);
  s.view->setFocus();
  QTest::keyClick(s.view, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(s.view->selectionModel()->selection().size(), 1);
  QCOMPARE(s.view->selectionModel()->selectedRows().size(), 40);
  QCOMPARE(s.Counters(), s.ExpectedCounters());
  QCOMPARE(s.Counters().section('|', 0, 0), QString(" Selected: 40"));
  const QString all = s.Counters();
  for (int column : {1, 1, 4, 2, 5, 6, 3, 3, 7}) {
    s.Sort(column);
    QCOMPARE(s.view->selectionModel()->selectedRows().size(), 40);
    QCOMPARE(s.Counters(), all);
  }
  s.view->clearSelection();
  QCOMPARE(s.Counters(), QString(" Selected: 0| Size: "));
}

void ResultsSelectionTest::scatteredSelectionFollowsItsRowsThroughSorts() {
  Searched s;
  QAbstractItemModelTester tester(s.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  s.Sort(4);  // by size, so that rows of one size lie together and make runs
  s.Click(3, Qt::NoModifier);
  s.Click(6, Qt::ShiftModifier);  // rows 3..6, one block
  QCOMPARE(s.view->selectionModel()->selectedRows().size(), 4);
  for (int row : {0, 11, 12, 25, 39}) s.Click(row, Qt::ControlModifier);
  s.Click(12, Qt::ControlModifier);  // and one taken out again
  const std::set<std::string> chosen = s.Selected();
  QCOMPARE(chosen.size(), size_t{8});
  QCOMPARE(s.Counters(), s.ExpectedCounters());
  const QString counters = s.Counters();
  const std::string current = s.Key(s.view->currentIndex().row());
  for (int column : {1, 2, 1, 5, 3, 6, 4, 4}) {
    s.Sort(column);
    QCOMPARE(s.Selected(), chosen);
    QCOMPARE(s.Counters(), counters);
    QCOMPARE(s.Key(s.view->currentIndex().row()), current);  // the focus stays on its row too
  }
  // A further Ctrl+click after the sorts adds to what was kept.
  int unselected = 0;
  while (s.view->selectionModel()->isRowSelected(unselected, {})) ++unselected;
  s.Click(unselected, Qt::ControlModifier);
  std::set<std::string> more = chosen;
  more.insert(s.Key(unselected));
  QCOMPARE(s.Selected(), more);
  QCOMPARE(s.Counters(), s.ExpectedCounters());
}

// Shift extends from the last click; the rows kept through a sort must not be dropped by it.
void ResultsSelectionTest::shiftExtensionsAfterASortAddToTheSelection() {
  Searched s;
  s.Click(2, Qt::NoModifier);
  s.Click(30, Qt::ControlModifier);
  const std::string anchor = s.Key(30);
  const std::set<std::string> chosen = s.Selected();
  s.Sort(2);
  QCOMPARE(s.Selected(), chosen);
  int from = 0;
  while (s.Key(from) != anchor) ++from;
  const int to = from >= 3 ? from - 3 : from + 3;
  s.Click(to, Qt::ShiftModifier);
  std::set<std::string> expected = chosen;
  for (int r = std::min(from, to); r <= std::max(from, to); ++r) expected.insert(s.Key(r));
  QCOMPARE(s.Selected(), expected);
  QCOMPARE(s.Counters(), s.ExpectedCounters());

  // After a plain click, Shift selects the block from it to the click and nothing else.
  s.Click(5, Qt::NoModifier);
  s.Click(1, Qt::ShiftModifier);
  QCOMPARE(s.view->selectionModel()->selectedRows().size(), 5);
  QCOMPARE(s.view->selectionModel()->selection().size(), 1);
  QCOMPARE(s.Counters(), s.ExpectedCounters());
}

QTEST_MAIN(ResultsSelectionTest)
#include "results_selection_test.moc"
