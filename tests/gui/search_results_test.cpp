// The results list after a search: header-click sorting, the Selected / Size counters, opening a
// row's file or folder by double-click and by Enter, and the row icons.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <cstdio>
#include <string_view>

#include "kit/file_url.h"
#include "kit/grid_columns.h"
#include "kit/results_icons.h"
#include "pages/found_file_model.h"
#include "search/results_list.h"
#include "search_test_support.h"
#include "shell/table_words.h"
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

  explicit Searched(const std::vector<Item>& items, const std::string& folder = "/media/d/")
      : home({{"Disk", "diskaaaaaaaaa", folder, items}}), w(home.Folders()) {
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
  // The row whose stored name is `name`, byte for byte.
  int RowOfName(std::string_view name) const {
    const auto& rows = w.SelectFiles()->Rows();
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r].Name == name) return static_cast<int>(r);
    return -1;
  }
  void DoubleClick(int row, int column) {
    // QTest's double-click carries no press of its own; the view wants the press first.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, CellCenter(row, column));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCenter(row, column));
  }
  // The texts of the open-failure messages shown so far; the messages are closed.
  QStringList TakeOpenFailures() {
    QStringList texts;
    for (QMessageBox* box : w.findChildren<QMessageBox*>("OpenFailed")) {
      texts << box->text();
      box->setObjectName("");
      box->close();
    }
    return texts;
  }
};

// A folder on disk holding `names` as empty files; its path ends in "/". The files are made and
// removed through their bytes: a QString (and so QTemporaryDir) would lose a name that is not UTF-8.
struct DiskFolder {
  QTemporaryDir dir;
  std::string path = dir.path().toStdString() + "/";
  std::vector<std::string> names;
  explicit DiskFolder(std::vector<std::string> files) : names(std::move(files)) {
    for (const std::string& name : names) {
      std::FILE* f = std::fopen((path + name).c_str(), "w");
      QVERIFY(f);
      std::fclose(f);
    }
  }
  ~DiskFolder() {
    for (const std::string& name : names) std::remove((path + name).c_str());
  }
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
  void openingHandsTheRealBytesToTheOpener();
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
  DiskFolder disk({"zebra.txt"});
  Searched s(kItems, disk.path);
  const int row = static_cast<int>(s.Names().indexOf("zebra.txt"));
  const QUrl file = QUrl::fromLocalFile(QString::fromStdString(disk.path + "zebra.txt"));
  const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(disk.path));
  struct Case {
    int column;
    const QUrl* url;
  };
  for (const Case& c : {Case{1, &file}, Case{6, &folder}, Case{2, &folder}, Case{0, nullptr}}) {
    s.opened.clear();
    s.DoubleClick(row, c.column);
    QCOMPARE(s.opened, c.url ? QList<QUrl>{*c.url} : QList<QUrl>{});
  }

  s.opened.clear();
  s.view->setFocus();
  s.view->setCurrentIndex(s.w.SelectFiles()->index(row, 4));
  QTest::keyClick(s.view, Qt::Key_Return);
  QCOMPARE(s.opened, QList<QUrl>{file});
  QCOMPARE(s.TakeOpenFailures(), QStringList());
}

// The opener gets the bytes on disk: a Latin-1 name as it is, a name stored with "?" for a line break
// as found in its folder. A stored name that matches two entries, or none, is not opened and a
// message says why.
void SearchResultsTest::openingHandsTheRealBytesToTheOpener() {
  DiskFolder disk({"caf\xe9.txt", "line\nbreak.txt", "two\rA.txt", "two\nA.txt", "sub\rdir"});
  Searched s({{"caf\xe9.txt"}, {"line\nbreak.txt"}, {"two\nA.txt"}, {"gone.txt"}, {"sub\rdir", 'f'}},
             disk.path);
  struct Case {
    const char* stored;
    int column;
    std::string opened;   // the real path handed over; empty: nothing is opened
    const char* message;  // a part of the message shown instead
  };
  const Case cases[] = {
      {"caf\xe9.txt", 1, disk.path + "caf\xe9.txt", nullptr},
      {"caf\xe9.txt", 2, disk.path, nullptr},
      {"line?break.txt", 1, disk.path + "line\nbreak.txt", nullptr},
      {"sub?dir", 1, disk.path + "sub\rdir", nullptr},
      {"two?A.txt", 1, "", "2 entries"},
      {"gone.txt", 1, "", "is not there"},
  };
  for (const Case& c : cases) {
    const int row = s.RowOfName(c.stored);
    QVERIFY2(row >= 0, c.stored);
    s.opened.clear();
    s.DoubleClick(row, c.column);
    const QStringList failures = s.TakeOpenFailures();
    if (c.opened.empty()) {
      QCOMPARE(s.opened.size(), 0);
      QCOMPARE(failures.size(), 1);
      QVERIFY2(failures[0].contains(c.message), qPrintable(failures[0]));
    } else {
      QCOMPARE(failures, QStringList());
      QCOMPARE(s.opened.size(), 1);
      QCOMPARE(BytesOfFileUrl(s.opened[0]), c.opened);
    }
  }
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
  TableWords words{texts, fmt};
  int n = 0;
  for (const char* name : names) {
    const char* num = numbers[n % std::size(numbers)];
    TFoundFile f =
        MakeFoundFile(name, std::string("/d/") + names[(n * 7) % std::size(names)] + "/", n % 4 ? 'a' : 'f',
                      num, numbers[(n * 3) % std::size(numbers)], names[(n * 5) % std::size(names)], words);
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
