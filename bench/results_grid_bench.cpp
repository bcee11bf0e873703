// Fills the main window's results grid with N hits the way a search ends (one batch, one reset),
// then clicks every sortable header both ways (the first click on a column after a search included),
// selects all rows with their counters, and sorts again with every row selected; then a second
// search's rows, selected at once and sorted. Prints the milliseconds of each step, events processed
// (the view painting its rows) included.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main_window.h"
#include "pages/found_file_model.h"
#include "pages/search_page.h"
#include "search/results_list.h"

using namespace quelstor;
using namespace quelstor::gui;

namespace {

// Hits as a walk finds them: files of one folder together, folders below a few long roots, names
// with a shared beginning ("IMG_", "DSC"), several extensions, two databases, sizes and times spread.
std::vector<TFoundFile> MakeHits(long n, TQELMain& w, unsigned seed) {
  static const char* const kExt[] = {".jpg", ".JPG", ".txt", ".pdf", "", ".tar.gz", ".mp3"};
  static const char* const kStem[] = {"IMG_", "DSC", "notes-", "Report ", "track"};
  std::vector<TFoundFile> rows;
  rows.reserve(static_cast<size_t>(n));
  std::string folder;
  for (long i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i % 200 == 0)
      folder = "/media/disk" + std::to_string(seed % 3) + "/photos/" + std::to_string(2000 + seed % 25) +
               "/album-" + std::to_string(seed % 9973) + "/";
    const unsigned r = seed >> 8;
    const bool is_folder = r % 50 == 0;
    const std::string name =
        std::string(kStem[r % 5]) + std::to_string(r % 1000003) + (is_folder ? "" : kExt[(r / 7) % 7]);
    rows.push_back(MakeFoundFile(name, folder, is_folder ? 'f' : 'a',
                                 is_folder ? "0" : std::to_string(r % 50000000),
                                 std::to_string(1300000000 + (r % 400000000)),
                                 (i / 1000) % 3 ? "Disk A" : "Photos", w.Texts(), w.Format()));
  }
  SortFoundFiles(rows, 3, false);  // as a search hands them over
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  QTemporaryDir home;
  TQELMain w(AppFolders::FromProgramFolder(home.path().toStdString()));
  std::vector<TFoundFile> rows = MakeHits(n, w, 7), second = MakeHits(n, w, 99);
  w.resize(1200, 800);
  w.show();
  QApplication::processEvents();
  auto* view = w.findChild<QTreeView*>("VSTSelectFilesINFO");
  auto* selected = w.findChild<QLabel*>("PanelSelectedFiles");
  auto* size = w.findChild<QLabel*>("PanelSizeFiles");

  QElapsedTimer t;
  auto step = [&](const std::string& what) {
    QApplication::processEvents();
    std::printf("%-40s %6lld ms\n", what.c_str(), static_cast<long long>(t.restart()));
    std::fflush(stdout);
  };
  auto fill = [&](std::vector<TFoundFile>& hits) {
    w.SelectFiles()->Clear();
    w.SelectFiles()->BeginUpdate();
    w.SelectFiles()->AppendRows(std::move(hits));
    w.SelectFiles()->EndUpdate();
  };
  static const char* const kColumn[] = {"", "Name", "Folder", "Extension", "Size", "Modified", "Database"};
  // The design mark is on Name: the first click on it after a search sorts descending, any other
  // column's first click ascending.
  auto click = [&](int column, const char* extra) {
    w.Search()->VSTSelectFilesINFOHeaderClick(column, Qt::LeftButton);
    step(std::string("sort ") + kColumn[column] +
         (w.SelectFiles()->Rows().size() > 1 && view->header()->sortIndicatorOrder() == Qt::DescendingOrder
              ? " desc"
              : " asc") +
         extra);
  };

  t.start();
  fill(rows);
  step("fill");
  for (int column = 1; column <= 6; ++column) {
    click(column, column == 1 ? " (first after search)" : " (first on column)");
    click(column, "");
  }
  view->selectAll();
  step("select all + counters");
  std::fprintf(stderr, "counters:%s |%s\n", qPrintable(selected->text()), qPrintable(size->text()));
  for (int column = 1; column <= 6; ++column) {
    click(column, ", all selected");
    click(column, ", all selected");
  }
  std::fprintf(stderr, "counters:%s |%s\n", qPrintable(selected->text()), qPrintable(size->text()));

  fill(second);
  step("fill (second search)");
  view->selectAll();
  step("select all + counters");
  click(4, " (first after search), all selected");
  click(1, " (first after search), all selected");
  view->clearSelection();
  step("select none + counters");
  std::printf("rows %ld\n", n);
  return 0;
}
