// Fills the main window's results grid with N hits the way a search ends (one batch, one reset),
// then sorts it by header clicks (Name both ways, Size), with no row and with every row selected.
// Prints the milliseconds of each step, events processed (the view painted) included.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "found_file_model.h"
#include "main_window.h"
#include "search/results_list.h"
#include "search_page.h"

using namespace quelstor;
using namespace quelstor::gui;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  QTemporaryDir home;
  TQELMain w(AppFolders::FromProgramFolder(home.path().toStdString()));
  std::vector<TFoundFile> rows;
  rows.reserve(static_cast<size_t>(n));
  unsigned seed = 7;
  for (long i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::string name = "file-" + std::to_string(seed % 1000003) + (i % 3 ? ".jpg" : ".txt");
    rows.push_back(MakeFoundFile(name, "/media/disk/photos/2020/", 'a', std::to_string(seed % 100000),
                                 "1600000000", "Disk", w.Texts(), w.Format()));
  }
  SortFoundFiles(rows, 3, false);  // as a search hands them over
  w.resize(1200, 800);
  w.show();
  QApplication::processEvents();

  QElapsedTimer t;
  auto step = [&](const char* what) {
    QApplication::processEvents();
    std::printf("%-28s %6lld ms\n", what, static_cast<long long>(t.restart()));
  };
  t.start();
  w.SelectFiles()->BeginUpdate();
  w.SelectFiles()->AppendRows(std::move(rows));
  w.SelectFiles()->EndUpdate();
  step("fill");
  w.Search()->VSTSelectFilesINFOHeaderClick(1, Qt::LeftButton);  // after a search: Name descending
  step("sort Name desc");
  w.Search()->VSTSelectFilesINFOHeaderClick(1, Qt::LeftButton);
  step("sort Name asc");
  w.findChild<QTreeView*>("VSTSelectFilesINFO")->selectAll();
  step("select all + counters");
  w.Search()->VSTSelectFilesINFOHeaderClick(1, Qt::LeftButton);
  step("sort Name desc, all selected");
  w.Search()->VSTSelectFilesINFOHeaderClick(4, Qt::LeftButton);
  step("sort Size, all selected");
  std::printf("rows %ld\n", n);
  return 0;
}
