// Fills the main window's results grid with N hits the way a search ends (one batch, one reset),
// then clicks every sortable header both ways (the first click on a column after a search included:
// its ranks may still be in the making on another thread, and the sort is done when they come),
// selects all rows with their counters, and sorts again with every row selected; then a second
// search's rows, selected at once and sorted. Prints the milliseconds of each step, events processed
// (the view painting its rows) included, the longest the event loop was held within it, and the
// machine's load; at the end the resident bytes a row costs beyond its name.
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "main_window.h"
#include "pages/found_file_model.h"
#include "pages/search_page.h"
#include "search/found_rows.h"
#include "search/results_list.h"

using namespace quelstor;
using namespace quelstor::gui;

namespace {

// Hits as a walk finds them: files of one folder together, folders below a few long roots, names
// with a shared beginning ("IMG_", "DSC"), several extensions, two databases, sizes and times spread.
std::shared_ptr<FoundRows> MakeHits(long n, unsigned seed, long long& name_bytes) {
  static const char* const kExt[] = {".jpg", ".JPG", ".txt", ".pdf", "", ".tar.gz", ".mp3"};
  static const char* const kStem[] = {"IMG_", "DSC", "notes-", "Report ", "track"};
  auto rows = std::make_shared<FoundRows>();
  std::string folder;
  name_bytes = 0;
  for (long i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i % 200 == 0)
      folder = "/media/disk" + std::to_string(seed % 3) + "/photos/" + std::to_string(2000 + seed % 25) +
               "/album-" + std::to_string(seed % 9973) + "/";
    const unsigned r = seed >> 8;
    const bool is_folder = r % 50 == 0;
    const std::string name =
        std::string(kStem[r % 5]) + std::to_string(r % 1000003) + (is_folder ? "" : kExt[(r / 7) % 7]);
    name_bytes += static_cast<long long>(name.size());
    rows->Add(name, folder, is_folder ? 'f' : 'a', is_folder ? "0" : std::to_string(r % 50000000),
              std::to_string(1300000000 + (r % 400000000)), (i / 1000) % 3 ? "Disk A" : "Photos");
  }
  return rows;
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one;
}

long long Resident() {
  malloc_trim(0);
  std::ifstream in("/proc/self/statm");
  long long size = 0, resident = 0;
  in >> size >> resident;
  return resident * 4096;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  QTemporaryDir home;
  TQELMain w(AppFolders::FromProgramFolder(home.path().toStdString()));
  w.resize(1200, 800);
  w.show();
  QApplication::processEvents();
  auto* view = w.findChild<QTreeView*>("VSTSelectFilesINFO");
  auto* selected = w.findChild<QLabel*>("PanelSelectedFiles");
  auto* size = w.findChild<QLabel*>("PanelSizeFiles");
  FoundFileModel* grid = w.SelectFiles();

  // The event loop's turns: the longest gap between two is the longest a key would wait.
  QElapsedTimer clock;
  clock.start();
  qint64 last_turn = 0, longest = 0;
  QTimer turns;
  turns.setInterval(0);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last_turn);
    last_turn = now;
  });
  turns.start();

  qint64 started = 0;
  auto begin = [&] {
    started = last_turn = clock.elapsed();
    longest = 0;
  };
  // The step is over once no sort waits for its ranks and the view has painted. A step run as one
  // call (outside the loop) holds the loop for all of its time.
  auto step = [&](const std::string& what) {
    while (grid->SortPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last_turn);
    std::printf("%-44s %6lld ms  longest wait %5lld ms  load %s\n", what.c_str(),
                static_cast<long long>(now - started), static_cast<long long>(longest), Load().c_str());
    std::fflush(stdout);
  };
  static const char* const kColumn[] = {"", "Name", "Folder", "Extension", "Size", "Modified", "Database"};
  // The design mark is on Name: the first click on it after a search sorts descending, any other
  // column's first click ascending.
  auto click = [&](int column, const char* extra) {
    begin();
    w.Search()->VSTSelectFilesINFOHeaderClick(column, Qt::LeftButton);
    step(std::string("sort ") + kColumn[column] +
         (grid->Rows().size() > 1 && view->header()->sortIndicatorOrder() == Qt::DescendingOrder ? " desc"
                                                                                                 : " asc") +
         extra);
  };

  const long long resident_empty = Resident();
  long long name_bytes = 0, second_names = 0;
  std::shared_ptr<FoundRows> rows = MakeHits(n, 7, name_bytes);
  begin();
  grid->ShowFound(std::move(rows));
  step("fill");
  for (int column = 1; column <= 6; ++column) {
    click(column, column == 1 ? " (first after search)" : " (first on column)");
    click(column, "");
  }
  const long long resident_full = Resident();
  begin();
  view->selectAll();
  step("select all + counters");
  std::fprintf(stderr, "counters:%s |%s\n", qPrintable(selected->text()), qPrintable(size->text()));
  for (int column = 1; column <= 6; ++column) {
    click(column, ", all selected");
    click(column, ", all selected");
  }
  std::fprintf(stderr, "counters:%s |%s\n", qPrintable(selected->text()), qPrintable(size->text()));

  // A second search: its rows are built while the first one's are still shown, as a search builds
  // them while the list is empty; then they replace the first ones.
  grid->Clear();
  std::shared_ptr<FoundRows> second = MakeHits(n, 99, second_names);
  begin();
  grid->ShowFound(std::move(second));
  step("fill (second search)");
  begin();
  view->selectAll();
  step("select all + counters");
  click(4, " (first after search), all selected");
  click(1, " (first after search), all selected");
  begin();
  view->clearSelection();
  step("select none + counters");
  std::printf(
      "rows %ld  bytes a row beyond the names %lld  (resident %+lld MB with every column's ranks, "
      "names %lld MB, model %lld MB)\n",
      n, (resident_full - resident_empty - name_bytes) / std::max(1L, n),
      (resident_full - resident_empty) >> 20, name_bytes >> 20,
      static_cast<long long>(grid->HeldBytes() >> 20));
  return 0;
}
