// The results list after a search: header-click sorting, the Selected / Size counters, opening a
// row's file or folder by double-click and by Enter, and the row icons.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>

#include "kit/grid_columns.h"
#include "kit/results_icons.h"
#include "pages/found_file_model.h"
#include "search/results_list.h"
#include "search_test_support.h"
#include "shell/ui_text.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

// A window after a search of "*" over one database: rows sorted by extension, header mark on Name.
struct Searched {
  SearchHome home;
  TQELMain w;
  QTreeView* view;
  QList<QUrl> opened;

  explicit Searched(const std::vector<Item>& items)
      : home({{"Disk", "diskaaaaaaaaa", "/media/d/", items}}), w(home.Folders()) {
    LoadAtStartUp(w);
    w.Search()->SetUrlOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    w.resize(1200, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Search()->BitBtnAllDBClick();
    Child<QComboBox>(w, "ComboTypeYourSearch")->setEditText("*");
    Child<QPushButton>(w, "BitBtnSearch")->click();
    view = Child<QTreeView>(w, "VSTSelectFilesINFO");
  }
  QStringList Names() const {
    QStringList names;
    for (const TFoundFile& f : w.SelectFiles()->Rows()) names << QString::fromStdString(f.Name);
    return names;
  }
  void ClickHeader(int column, Qt::MouseButton button) {
    QHeaderView* h = view->header();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), button, {}, at);
  }
  QPoint CellCenter(int row, int column) const {
    return view->visualRect(w.SelectFiles()->index(row, column)).center();
  }
  QString Label(const char* name) const { return Child<QLabel>(w, name)->text(); }
};

const std::vector<Item> kItems = {
    {"zebra.txt", 'a', 10}, {"Apple.jpg", 'a', 9}, {"apple.txt", 'a', 1024}, {"docs", 'f', 0},
    {"README", 'a', 1024},  {"x.jpg", 'a', 0},     {"y.mp3", 'a', 0},
};

}  // namespace

class SearchResultsTest : public QObject {
  Q_OBJECT
 private slots:
  void headerClicksSort();
  void selectionCounters();
  void openingRoutesByColumn();
  void iconsByTypeKeptPerMimeType();
  void modelSortMatchesTheEngineOrder();
};

void SearchResultsTest::headerClicksSort() {
  Searched s(kItems);
  QCOMPARE(s.Names(),
           (QStringList{"docs", "Apple.jpg", "x.jpg", "y.mp3", "zebra.txt", "apple.txt", "README"}));
  QCOMPARE(s.view->header()->sortIndicatorSection(), 1);

  s.ClickHeader(1, Qt::RightButton);  // no sort
  QCOMPARE(s.Names().front(), QString("docs"));
  QCOMPARE(s.view->header()->sortIndicatorSection(), 1);

  // Name is the marked column: its first click after a search sorts descending, letters compared
  // without case.
  s.ClickHeader(1, Qt::LeftButton);
  QCOMPARE(s.Names(),
           (QStringList{"zebra.txt", "y.mp3", "x.jpg", "README", "docs", "apple.txt", "Apple.jpg"}));
  QCOMPARE(s.view->header()->sortIndicatorOrder(), Qt::DescendingOrder);

  s.ClickHeader(4, Qt::LeftButton);  // sizes as numbers: 9 before 10 before 1024
  QCOMPARE(s.Names().mid(3), (QStringList{"Apple.jpg", "zebra.txt", "README", "apple.txt"}));
  QCOMPARE(s.view->header()->sortIndicatorSection(), 4);
  QCOMPARE(s.view->header()->sortIndicatorOrder(), Qt::AscendingOrder);

  s.ClickHeader(3, Qt::LeftButton);  // extension: folders first, no extension last
  QCOMPARE(s.Names().front(), QString("docs"));
  QCOMPARE(s.Names().back(), QString("README"));
}

void SearchResultsTest::selectionCounters() {
  Searched s(kItems);
  auto* selection = s.view->selectionModel();
  QCOMPARE(s.Label("PanelSelectedFiles"), QString(" Selected: 0"));
  // docs (folder, 0), apple.txt and README (1024 each), picked by clicks.
  const QStringList names = s.Names();
  QTest::mouseClick(s.view->viewport(), Qt::LeftButton, {}, s.CellCenter(names.indexOf("docs"), 1));
  for (const char* name : {"apple.txt", "README"})
    QTest::mouseClick(s.view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      s.CellCenter(names.indexOf(name), 2));
  QCOMPARE(s.Label("PanelSelectedFiles"), QString(" Selected: 3"));
  QCOMPARE(s.Label("PanelSizeFiles"), QString(" Size: 2 KB"));

  // Sorting keeps the selection on its rows.
  s.ClickHeader(1, Qt::LeftButton);
  QStringList picked;
  for (const QModelIndex& i : selection->selectedRows()) picked << s.Names()[i.row()];
  picked.sort();
  QCOMPARE(picked, (QStringList{"README", "apple.txt", "docs"}));

  selection->clearSelection();
  QCOMPARE(s.Label("PanelSelectedFiles"), QString(" Selected: 0"));
  QCOMPARE(s.Label("PanelSizeFiles"), QString(" Size: "));
  const QStringList now = s.Names();
  for (const char* name : {"x.jpg", "y.mp3"})
    selection->select(s.w.SelectFiles()->index(now.indexOf(name), 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QCOMPARE(s.Label("PanelSizeFiles"), QString(" Size: 0 Bytes"));
}

// Name opens the file, the other shown columns the folder, column 0 nothing; Enter opens the
// focused row's file whatever column has the focus.
void SearchResultsTest::openingRoutesByColumn() {
  Searched s(kItems);
  const int row = static_cast<int>(s.Names().indexOf("zebra.txt"));
  struct Case {
    int column;
    const char* url;
  };
  for (const Case& c : {Case{1, "file:///media/d/zebra.txt"}, Case{6, "file:///media/d/"},
                        Case{2, "file:///media/d/"}, Case{0, nullptr}}) {
    s.opened.clear();
    // QTest's double-click carries no press of its own; the view wants the press first.
    QTest::mousePress(s.view->viewport(), Qt::LeftButton, {}, s.CellCenter(row, c.column));
    QTest::mouseDClick(s.view->viewport(), Qt::LeftButton, {}, s.CellCenter(row, c.column));
    QCOMPARE(s.opened, c.url ? QList<QUrl>{QUrl(c.url)} : QList<QUrl>{});
  }

  s.opened.clear();
  s.view->setFocus();
  s.view->setCurrentIndex(s.w.SelectFiles()->index(row, 4));
  QTest::keyClick(s.view, Qt::Key_Return);
  QCOMPARE(s.opened, QList<QUrl>{QUrl("file:///media/d/zebra.txt")});
}

void SearchResultsTest::iconsByTypeKeptPerMimeType() {
  std::vector<Item> items = {{"docs", 'f'}, {"odd", 'z'}};
  for (int n = 0; n < 300; ++n) items.push_back({"p" + std::to_string(n) + (n % 2 ? ".jpg" : ".txt")});
  Searched s(items);
  FoundFileModel* m = s.w.SelectFiles();
  FileTypeIcons reference(s.w.style());
  for (int r = 0; r < m->rowCount(); ++r) {
    const TFoundFile& f = m->Rows()[static_cast<size_t>(r)];
    const QIcon icon = m->data(m->index(r, 0), Qt::DecorationRole).value<QIcon>();
    QCOMPARE(m->data(m->index(r, 1), Qt::DecorationRole), QVariant());
    if (f.TypeFile == "z") {
      QVERIFY(icon.isNull());
    } else if (f.TypeFile == "f") {
      QCOMPARE(icon.pixmap(16).toImage(), reference.Folder().pixmap(16).toImage());
    } else {
      QVERIFY(!icon.isNull());
    }
  }
  QCOMPARE(reference.CachedTypes(), 0);
  reference.ForFileName("a.txt");
  reference.ForFileName("b.TXT");
  reference.ForFileName("c.jpg");
  QCOMPARE(reference.CachedTypes(), 2);
}

// The model sorts through column ranks; its order must be the engine's for every column and
// direction, on texts that differ only past 8 bytes, by case, by a high byte, or by length.
void SearchResultsTest::modelSortMatchesTheEngineOrder() {
  const char* names[] = {"apple",
                         "Apple",
                         "\xc3\xa9"
                         "cole",
                         "Zebra",
                         "ab",
                         "ab c",
                         "abcdefgh",
                         "ABCDEFGHij",
                         "abcdefghIJ",
                         "abcdefghi",
                         "abcdefg",
                         "",
                         "[x]",
                         "_under",
                         "a\x7f",
                         "A\x80",
                         "abcdefgh\x01",
                         "zz",
                         "abcdefghijklmnopB",
                         "ABCDEFGHIJKLMNOPa",
                         "abcdefghijklmnop",
                         "abcdefghijklmnoQ"};
  const char* numbers[] = {"9", "10", "-5", "abc", "0", "9223372036854775807", "-9223372036854775808", "10"};
  std::vector<TFoundFile> rows;
  UiText texts;
  DisplayFormat fmt;
  int n = 0;
  for (const char* name : names) {
    const char* num = numbers[n % std::size(numbers)];
    TFoundFile f = MakeFoundFile(name, std::string("/d/") + names[(n * 7) % std::size(names)] + "/",
                                 n % 4 ? 'a' : 'f', num, numbers[(n * 3) % std::size(numbers)],
                                 names[(n * 5) % std::size(names)], texts, fmt);
    f.SizeBytes = num;  // also texts that are no number
    rows.push_back(f);
    ++n;
  }
  auto names_of = [](const auto& v) {
    std::vector<std::string> out;
    for (const TFoundFile& f : v) out.push_back(f.Name + "|" + f.Folder);
    return out;
  };
  for (int column = 0; column <= 10; ++column) {
    for (bool descending : {false, true}) {
      FoundFileModel model(QStringList(FoundFileModel::kColumnCount, "h"));
      model.AppendRows(rows);
      model.SortBy(column, descending);
      std::vector<TFoundFile> expected = rows;
      std::stable_sort(expected.begin(), expected.end(), [&](const TFoundFile& a, const TFoundFile& b) {
        const int c = CompareFoundFiles(a, b, column);
        return descending ? c > 0 : c < 0;
      });
      QVERIFY2(names_of(model.Rows()) == names_of(expected),
               qPrintable(QString("column %1 %2").arg(column).arg(descending ? "desc" : "asc")));
    }
  }
}

QTEST_MAIN(SearchResultsTest)
#include "search_results_test.moc"
