// Search as you type at scale: a database of N entries, every database ticked, the switch on. Types
// a search text the way a user does (key events into the search box) and prints, per text:
//   first rows       from the last key to the first rows in the list (the typing pause included)
//   all rows         from the last key to the search's end, every row shown
//   pause            the typing pause alone
//   longest wait     the longest the event loop was kept from a key while the search ran
// and then the same for a text typed while a search of an older text is under way (the older run
// is stopped first). Then, with the switch off, a search of every entry started by Enter:
//   enter->grid      from Enter to the rows shown in the list, in the order a search ends in
//   longest wait     the longest the event loop was kept from a key, from Enter until the ranks of
//                    every column are made (on another thread) and the grid is sorted by Name
//   name sort        from the header click on Name to the rows shown in that order
//   bytes a row      resident memory the rows added, less their names' bytes, per row
// Each figure line ends with the machine's load (1-minute average) when it was taken. Figures in
// milliseconds.
#include <malloc.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/registry.h"
#include "indexing/index_writer.h"
#include "main_window.h"
#include "pages/found_file_model.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "shell/boot.h"

using namespace quelstor;
using namespace quelstor::gui;

namespace {

// N entries in folders of 200, named as cameras and people name files.
void WriteDatabase(const std::string& folder, long n) {
  static const char* const kStem[] = {"IMG_", "DSC", "notes-", "Report ", "track"};
  static const char* const kExt[] = {".jpg", ".txt", ".pdf", ".mp3", ".png"};
  IndexFileWriter w;
  if (w.Open(folder + "benchaaaaaaaa.dbt", folder + "benchaaaaaaaa.prt")) std::exit(2);
  unsigned seed = 7;
  for (long i = 0; i < n; ++i) {
    if (i % 200 == 0) w.FolderRecord(0, "/media/disk/photos/" + std::to_string(i / 200) + "/");
    seed = seed * 1103515245u + 12345u;
    const unsigned r = seed >> 8;
    w.ItemRecord(0, std::string(kStem[r % 5]) + std::to_string(r % 1000003) + kExt[(r / 7) % 5], 'a',
                 r % 50000000, 1300000000 + (r % 400000000));
  }
  if (w.Close()) std::exit(2);
  TDatabaseEntry e;
  e.NameDatabase = "Bench";
  e.RealName = "benchaaaaaaaa";
  e.TotalItems = e.Items = std::to_string(n);
  e.Include = "/media/disk[///]";
  e.SizeDatabase = "100";
  e.LastUpdate = e.StartDate = e.StartTime = "1700000000";
  e.Every = "12";
  e.TimeEvery = "1";
  e.ID = "<null>";
  if (WriteDataBases(folder, {e})) std::exit(2);
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one;
}

// Resident bytes of the process, after the allocator gave back what it could.
long long Resident() {
  malloc_trim(0);
  std::ifstream in("/proc/self/statm");
  long long size = 0, resident = 0;
  in >> size >> resident;
  return resident * 4096;
}

void Key(QLineEdit* edit, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(edit, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(edit, &release);
}

void Type(QLineEdit* edit, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(edit, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(edit, &release);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  QTemporaryDir home;
  const AppFolders folders = AppFolders::FromProgramFolder(home.path().toStdString());
  QDir().mkpath(QString::fromStdString(folders.databases));
  WriteDatabase(folders.databases, n);

  TQELMain w(folders);
  LoadAtStartUp(w);
  w.resize(1200, 800);
  w.show();
  QApplication::processEvents();
  SearchPage* page = w.Search();
  page->SetSearchAsYouType(true);
  page->BitBtnAllDBClick();
  QLineEdit* edit = page->ComboTypeYourSearch->lineEdit();
  edit->setFocus();

  // The event loop's turns: the longest gap between two of them while a search runs is the longest
  // a key would wait.
  QElapsedTimer clock;
  clock.start();
  qint64 last_turn = 0, longest_wait = 0;
  bool watch_always = false;  // also after the run: while the rows are shown and sorted
  QTimer turns;
  turns.setInterval(0);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (w.Run().search || watch_always) longest_wait = std::max(longest_wait, now - last_turn);
    last_turn = now;
  });
  turns.start();

  qint64 rows_at = -1, first_rows_at = -1;
  // The list is emptied when a search starts and grows as its batches come.
  QObject::connect(w.SelectFiles(), &QAbstractItemModel::modelReset, [&] { first_rows_at = -1; });
  QObject::connect(w.SelectFiles(), &QAbstractItemModel::rowsInserted, [&] {
    if (first_rows_at < 0) first_rows_at = clock.elapsed();
  });
  QString ended_text;
  QObject::connect(page, &SearchPage::SearchEnded, [&](const QString& text, bool stopped) {
    if (!stopped && w.SelectFiles()->rowCount() > 0) {
      rows_at = clock.elapsed();
      ended_text = text;
    }
  });
  auto wait_rows = [&](const QString& text) {
    while (!(rows_at >= 0 && ended_text == text)) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
  };

  std::printf("entries %ld\n", n);
  struct Run {
    const char* what;
    const char* earlier;  // typed first; the text is typed while its search runs
    const char* text;
  };
  const Run runs[] = {{"cold: IMG_12", nullptr, "IMG_12"},
                      {"warm: DSC99", nullptr, "DSC99"},
                      {"warm: .pdf", nullptr, ".pdf"},
                      {"over a run: IMG -> IMG_7", "IMG", "_7"}};
  for (const Run& r : runs) {
    edit->clear();
    const QString text =
        (r.earlier ? QString::fromLatin1(r.earlier) : QString()) + QString::fromLatin1(r.text);
    rows_at = -1;
    qint64 key_at = 0;
    auto type_text = [&] {
      for (QChar c : QString::fromLatin1(r.text)) Type(edit, c);
      key_at = clock.elapsed();
      last_turn = key_at;
      longest_wait = 0;
    };
    if (r.earlier) {
      // A search of the older text; the rest is typed once it is under way (the run reports its row
      // as Searching), as a user keeps typing while it goes on.
      bool typed = false;
      const auto hook = QObject::connect(w.SearchDb(), &QAbstractItemModel::dataChanged, [&] {
        if (typed || w.SearchDb()->Rows()[0].TypeStatus != "02") return;
        typed = true;
        type_text();
      });
      for (QChar c : QString::fromLatin1(r.earlier)) Type(edit, c);
      while (!typed) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      QObject::disconnect(hook);
    } else {
      type_text();
    }
    wait_rows(text);
    std::printf(
        "%-28s keystroke->first rows %6lld ms  all rows %6lld ms  (pause %d ms)  rows %7d  longest wait "
        "%4lld ms  "
        "load %s\n",
        r.what, static_cast<long long>(first_rows_at - key_at), static_cast<long long>(rows_at - key_at),
        SearchPage::kTypingPauseMs, w.SelectFiles()->rowCount(), static_cast<long long>(longest_wait),
        Load().c_str());
    std::fflush(stdout);
  }

  // Every entry found, by Enter, twice (the second search replaces the first one's rows).
  page->SetSearchAsYouType(false);
  FoundFileModel* grid = w.SelectFiles();
  long long first_resident = 0;
  for (int round = 1; round <= 2; ++round) {
    edit->clear();
    if (round == 1) {
      grid->Clear();
      QApplication::processEvents();
    }
    const long long resident_before = Resident();
    Type(edit, '*');
    QApplication::processEvents();
    watch_always = true;
    const qint64 enter_at = clock.elapsed();
    last_turn = enter_at;
    longest_wait = 0;
    // The search runs on its thread; the key's handling returns at its end, turning the event loop
    // meanwhile.
    Key(edit, Qt::Key_Return);
    QApplication::processEvents();
    const qint64 shown_at = clock.elapsed();
    const std::string load_shown = Load();
    page->VSTSelectFilesINFOHeaderClick(1, Qt::LeftButton);  // Name: the last ranks made
    const qint64 click_at = clock.elapsed();
    while (grid->SortPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const qint64 sorted_at = clock.elapsed();
    watch_always = false;
    // Every column's ranks: the grid's steady memory.
    for (int column = 2; column <= 6; ++column) {
      page->VSTSelectFilesINFOHeaderClick(column, Qt::LeftButton);
      while (grid->SortPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const long long resident_after = Resident();
    long long name_bytes = 0;
    const auto rows = grid->Rows();
    for (size_t i = 0; i < rows.size(); ++i) name_bytes += static_cast<long long>(rows.Field(i, 1).size());
    const long long count = std::max<long long>(1, grid->rowCount());
    std::printf("%-28s enter->grid %6lld ms  rows %7d  load %s\n",
                round == 1 ? "enter '*'" : "enter '*' again", static_cast<long long>(shown_at - enter_at),
                grid->rowCount(), load_shown.c_str());
    std::printf("%-28s name sort %6lld ms  longest wait (enter to sorted) %4lld ms  load %s\n", "",
                static_cast<long long>(sorted_at - click_at), static_cast<long long>(longest_wait),
                Load().c_str());
    if (round == 1) {
      first_resident = resident_after;
      std::printf(
          "%-28s bytes a row beyond the names %5lld  (resident %+lld MB, names %lld MB, model %lld MB)\n", "",
          (resident_after - resident_before - name_bytes) / count, (resident_after - resident_before) >> 20,
          name_bytes >> 20, static_cast<long long>(grid->HeldBytes() >> 20));
    } else {
      // The first search's rows went before these were built: nothing is held twice.
      std::printf("%-28s resident against the first search's rows %+lld MB (model %lld MB)\n", "",
                  (resident_after - first_resident) >> 20, static_cast<long long>(grid->HeldBytes() >> 20));
    }
    std::fflush(stdout);
  }
  return 0;
}
