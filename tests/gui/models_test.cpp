// The grid models on their own: the checking rule, stable sorting, bulk filling, and the model
// contract checked by QAbstractItemModelTester while they change.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "core/registry.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "pages/search_db_model.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

using namespace quelstor;
using namespace quelstor::gui;

namespace {

// Puts the same count in both TotalItems and Items and leaves the other fields at their defaults.
TDatabaseEntry Entry(const char* name, const char* total_items) {
  TDatabaseEntry e;
  e.NameDatabase = name;
  e.TotalItems = total_items;
  e.Items = total_items;
  return e;
}

// Lists the names in the model's present row order, so a single comparison checks a whole sort.
QStringList Names(const IndexDbModel& m) {
  QStringList out;
  for (const auto& e : m.Rows()) out << QString::fromStdString(e.NameDatabase);
  return out;
}

// The folder is fixed because the bulk-fill case reads it back from column 2.
TFoundFile File(const char* name) {
  TFoundFile f;
  f.Name = name;
  f.Folder = "/data/";
  return f;
}

}  // namespace

// Works on the models directly, with no window or view. The cases for the two database grids build
// a UiText, then the TableWords that reads it, then the model that uses those words; the order
// matters, as each is handed to the next and must outlive it. Changes go in through setData or the
// model's own methods, and results are read back from Rows() or data().
class ModelsTest : public QObject {
  Q_OBJECT
 private slots:
  void indexCheckingQueuesAndUnqueues();
  void searchCheckingAndTheThreeButtons();
  void searchTicksFollowTheirDatabaseAcrossRebuilds();
  void indexSortComparesByColumnRule_data();
  void indexSortComparesByColumnRule();
  void indexSortKeepsSelectionOnItsRow();
  void clickSortStateFlipsOrRestarts();
  void foundFilesFillInBulkAndInUpdateState();
  void modelsPassTheModelTester();
};

// Ticking through the view's role queues a row; unticking clears the word and keeps the code.
void ModelsTest::indexCheckingQueuesAndUnqueues() {
  UiText texts;
  const TableWords words{texts};
  // Set after the TableWords was built, so the new word can only appear below if it is looked up
  // when the row is ticked.
  texts.Set("vCap4000", "En cola");  // the word comes from the current texts
  IndexDbModel m(words);
  TDatabaseEntry e = Entry("a", "1");
  // The row starts with a different word and code from those a tick gives, so both changes can be
  // seen. Unticking later leaves the code at 01; it does not bring 08 back.
  e.Status = "Completed";
  e.TypeStatus = "08";
  m.SetRows({e});
  const QModelIndex check = m.index(0, 0);
  QVERIFY(m.flags(check) & Qt::ItemIsUserCheckable);
  QVERIFY(!(m.flags(m.index(0, 2)) & Qt::ItemIsUserCheckable));

  QVERIFY(m.setData(check, Qt::Checked, Qt::CheckStateRole));
  QCOMPARE(m.data(check, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  QCOMPARE(m.Rows()[0].Status, "En cola");
  QCOMPARE(m.Rows()[0].TypeStatus, "01");
  QCOMPARE(m.data(m.index(0, 2), Qt::DisplayRole).toString(), "En cola");  // column 2 shows Status

  QVERIFY(m.setData(check, Qt::Unchecked, Qt::CheckStateRole));
  QVERIFY(!m.Rows()[0].Checked);
  QCOMPARE(m.Rows()[0].Status, "");
  QCOMPARE(m.Rows()[0].TypeStatus, "01");
  // Only the check column takes a value.
  QVERIFY(!m.setData(m.index(0, 3), "x", Qt::EditRole));
  QCOMPARE(m.Rows()[0].NameDatabase, "a");
}

// The grid is listed anew on every read or write of the registry: a tick (with its status) stays on
// the database of that RealName wherever its row lands; new databases come unticked, gone ones go.
void ModelsTest::searchTicksFollowTheirDatabaseAcrossRebuilds() {
  UiText texts;
  const TableWords words{texts};
  auto listed = [](std::initializer_list<const char*> real_names) {
    std::vector<TSearchDatabaseRow> rows;
    for (const char* n : real_names) {
      TSearchDatabaseRow r;
      r.RealName = n;
      r.NameDatabase = std::string("db ") + n;
      rows.push_back(r);
    }
    return rows;
  };
  struct Case {
    const char* what;
    std::vector<TSearchDatabaseRow> next;
    const char* ticked;  // RealNames of the ticked rows after the rebuild, in row order
  };
  // Rows a and c are ticked before each rebuild. In the reversed list they are found as "c a",
  // because the result is read in the new row order; when c is gone, its tick goes with it and
  // only "a" remains.
  const Case cases[] = {
      {"the same list again", listed({"a", "b", "c", "d"}), "a c"},
      {"another order", listed({"d", "c", "b", "a"}), "c a"},
      {"one added, one gone", listed({"a", "e", "b", "d"}), "a"},
      {"a new one takes no tick", listed({"e", "c"}), "c"},
      {"all gone", {}, ""},
  };
  for (const Case& c : cases) {
    // A fresh model for each case keeps ticks from an earlier list out of the next one.
    SearchDbModel m(words);
    m.SetRows(listed({"a", "b", "c", "d"}));
    m.SetChecked(0, true);
    m.SetChecked(2, true);
    // Gives c a status other than the one ticking sets. If the rebuild ticked rows afresh instead
    // of carrying their status over, c would read "Queued" here and the case would fail.
    m.UpdateRow(2, [](TSearchDatabaseRow& r) {  // a finished search leaves its word
      r.Status = "Finish";
      r.TypeStatus = "04";
    });
    m.SetRows(c.next);
    std::string ticked;
    for (const auto& r : m.Rows()) {
      // Status and tick must agree on every row: a word where there is a tick, nothing where there
      // is none.
      QCOMPARE(r.Status.empty(), !r.Checked);
      if (!r.Checked) continue;
      ticked += (ticked.empty() ? "" : " ") + r.RealName;
      QCOMPARE(r.Status, r.RealName == "c" ? "Finish" : "Queued");
    }
    // Names the list that failed, since all the cases share this one loop.
    QVERIFY2(ticked == c.ticked, c.what);
    QCOMPARE(m.AnyChecked(), !ticked.empty());
    QCOMPARE(m.rowCount(), static_cast<int>(c.next.size()));
  }
}

void ModelsTest::searchCheckingAndTheThreeButtons() {
  UiText texts;
  const TableWords words{texts};
  SearchDbModel m(words);
  std::vector<TSearchDatabaseRow> rows(3);
  rows[0].NameDatabase = "one";
  rows[1].NameDatabase = "two";
  rows[2].NameDatabase = "three";
  // This row starts with a finished status but no tick, so that inverting has an old word to
  // replace.
  rows[2].TypeStatus = "04";
  rows[2].Status = "Finish";
  m.SetRows(rows);

  QVERIFY(m.setData(m.index(1, 0), Qt::Checked, Qt::CheckStateRole));
  // In this grid the status word is column 1 and its code is column 6.
  QCOMPARE(m.data(m.index(1, 1), Qt::DisplayRole).toString(), "Queued");
  QCOMPARE(m.data(m.index(1, 6), Qt::DisplayRole).toString(), "01");

  // The ticks go from off, on, off to on, off, on. The first and third rows become queued, with
  // "Finish" overwritten, while the second loses its word but keeps code 01.
  m.InvertChecks();
  QCOMPARE(m.Rows()[0].Checked, true);
  QCOMPARE(m.Rows()[0].Status, "Queued");
  QCOMPARE(m.Rows()[1].Checked, false);
  QCOMPARE(m.Rows()[1].Status, "");
  QCOMPARE(m.Rows()[1].TypeStatus, "01");
  QCOMPARE(m.Rows()[2].Status, "Queued");

  m.SetAllChecked(false);
  for (const auto& r : m.Rows()) {
    QVERIFY(!r.Checked);
    QCOMPARE(r.Status, "");
  }
  m.SetAllChecked(true);
  for (const auto& r : m.Rows()) QCOMPARE(r.TypeStatus, "01");

  SearchDbModel empty(words);  // nothing to do, nothing to break
  empty.InvertChecks();
  empty.SetAllChecked(true);
  QCOMPARE(empty.rowCount(), 0);
}

// Qt Test calls this first and then runs the case below once for each row added here. Zebra and
// Apple both have 10 items, so they test stability: Zebra stays ahead of Apple in both directions,
// which reversing the ascending list would not give.
void ModelsTest::indexSortComparesByColumnRule_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<QStringList>("ascending");
  QTest::addColumn<QStringList>("descending");
  // Rows start as: école/9, apple/100, Zebra/10, Apple/10.
  QTest::newRow("Items as numbers") << 6 << QStringList{"école", "Zebra", "Apple", "apple"}
                                    << QStringList{"apple", "Zebra", "Apple", "école"};
  // apple and Apple count as equal, so they keep their order both ways, and école comes after
  // Zebra. The number in front is the column to sort.
  QTest::newRow("Database as text A, level rows stable")
      << 3 << QStringList{"apple", "Apple", "Zebra", "école"}
      << QStringList{"école", "Zebra", "apple", "Apple"};
  // Sorting by column 1 is expected to do nothing, so both lists repeat the starting order.
  QTest::newRow("hidden # leaves the order") << 1 << QStringList{"école", "apple", "Zebra", "Apple"}
                                             << QStringList{"école", "apple", "Zebra", "Apple"};
}

void ModelsTest::indexSortComparesByColumnRule() {
  QFETCH(int, column);
  QFETCH(QStringList, ascending);
  QFETCH(QStringList, descending);
  UiText texts;
  const TableWords words{texts};
  IndexDbModel m(words);
  m.SetRows({Entry("école", "9"), Entry("apple", "100"), Entry("Zebra", "10"), Entry("Apple", "10")});
  m.Sort(column, Qt::AscendingOrder);
  QCOMPARE(Names(m), ascending);
  // Sorts the same model again, so level rows keep the order left by the ascending pass, not the
  // one they were first given in.
  m.Sort(column, Qt::DescendingOrder);
  QCOMPARE(Names(m), descending);
}

void ModelsTest::indexSortKeepsSelectionOnItsRow() {
  UiText texts;
  const TableWords words{texts};
  IndexDbModel m(words);
  m.SetRows({Entry("c", "3"), Entry("a", "1"), Entry("b", "2")});
  // A persistent index follows its row only if the model updates it while sorting. Here c moves
  // from row 0 to row 2; a plain reset would leave the index invalid and a view would lose its
  // selection.
  QPersistentModelIndex focused(m.index(0, 3));  // "c"
  m.Sort(3, Qt::AscendingOrder);
  QCOMPARE(focused.row(), 2);
  QCOMPARE(focused.column(), 3);
  QCOMPARE(focused.data().toString(), "c");
}

void ModelsTest::clickSortStateFlipsOrRestarts() {
  UiText texts;
  const TableWords words{texts};
  IndexDbModel m(words);
  QCOMPARE(m.SortColumn(), 2);  // Status, until a header is clicked
  // The sort column is already 2, so this counts as a second click and flips the direction at
  // once.
  m.ClickSortState(2);
  QCOMPARE(m.SortOrder(), Qt::DescendingOrder);
  m.ClickSortState(2);
  QCOMPARE(m.SortOrder(), Qt::AscendingOrder);
  // Leaves the direction descending, so that the ascending order after the click on column 7 can
  // only come from the restart.
  m.ClickSortState(2);
  m.ClickSortState(7);  // another column starts ascending, whatever the old direction
  QCOMPARE(m.SortColumn(), 7);
  QCOMPARE(m.SortOrder(), Qt::AscendingOrder);
}

void ModelsTest::foundFilesFillInBulkAndInUpdateState() {
  FoundFileModel m(QStringList(FoundFileModel::kColumnCount, "h"));
  m.AppendRows({File("a.txt"), File("b.txt")});
  QCOMPARE(m.rowCount(), 2);
  QCOMPARE(m.data(m.index(1, 1), Qt::DisplayRole).toString(), "b.txt");
  QCOMPARE(m.data(m.index(1, 2), Qt::DisplayRole).toString(), "/data/");
  QVERIFY(!m.data(m.index(1, 0), Qt::DisplayRole).isValid());  // column 0 has no text

  // Created after the first two rows went in, so it counts only the resets caused by the update
  // below.
  QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
  m.BeginUpdate();
  for (int i = 0; i < 1000; ++i) m.AppendRow(File("x"));
  QCOMPARE(m.rowCount(), 2);  // views keep what they showed
  QCOMPARE(m.PendingRows().size(), size_t(1000));
  // The 1000 waiting rows join the 2 already shown in one step, so views are told once and not
  // 1000 times. The waiting list must be empty afterwards, or the next update would add the same
  // rows again.
  m.EndUpdate();
  QCOMPARE(m.rowCount(), 1002);
  QCOMPARE(resets.count(), 1);
  QVERIFY(m.PendingRows().empty());
  m.Clear();
  QCOMPARE(m.rowCount(), 0);
}

void ModelsTest::modelsPassTheModelTester() {
  UiText texts;
  const TableWords words{texts};
  IndexDbModel index_db(words);
  SearchDbModel search_db(words);
  FoundFileModel files(QStringList(FoundFileModel::kColumnCount, "h"));
  // The testers are attached while the models are empty, so they follow every change from the
  // first. They are declared after the models and therefore go away before them.
  QAbstractItemModelTester t1(&index_db, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QAbstractItemModelTester t2(&search_db, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QAbstractItemModelTester t3(&files, QAbstractItemModelTester::FailureReportingMode::QtTest);

  index_db.SetRows({Entry("b", "2"), Entry("a", "1")});
  index_db.AppendRow(Entry("c", "0"));
  index_db.SetChecked(1, true);
  index_db.Sort(3, Qt::DescendingOrder);
  index_db.setHeaderData(3, Qt::Horizontal, "Base", Qt::DisplayRole);
  QCOMPARE(index_db.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Base");
  // The descending sort by name put c in front, so c is removed and b and a are left for the
  // search rows built next.
  index_db.RemoveRow(0);
  QCOMPARE(index_db.rowCount(), 2);

  search_db.SetRows(BuildSearchRows(index_db.Rows()));
  search_db.SetAllChecked(true);
  search_db.InvertChecks();

  // Adds rows both ways, directly and through an update, because the two paths announce the change
  // to views differently.
  files.AppendRows({File("a"), File("b")});
  files.BeginUpdate();
  files.AppendRow(File("c"));
  files.EndUpdate();
  files.Clear();
}

QTEST_MAIN(ModelsTest)
#include "models_test.moc"
