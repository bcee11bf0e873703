// Helpers of the search tests: a program folder holding a registry and the index files of a few
// small databases, written with the indexing engine's own writer.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app_folders.h"
#include "core/registry.h"
#include "indexing/index_writer.h"
#include "main_window.h"
#include "pages/search_page.h"
#include "shell/boot.h"

namespace quelstor::gui::testing {

struct Item {
  std::string name;
  char type = 'a';
  int64_t size = 0;
  int64_t modified = 1600000000;
};

struct Database {
  std::string title, real_name, folder = "/data/";
  std::vector<Item> items;
  bool write_files = true;  // false: registered but its index files are missing
};

class SearchHome {
 public:
  explicit SearchHome(const std::vector<Database>& dbs) {
    const AppFolders f = Folders();
    QDir().mkpath(QString::fromStdString(f.databases));
    std::vector<TDatabaseEntry> entries;
    for (const Database& db : dbs) {
      TDatabaseEntry e;
      e.NameDatabase = db.title;
      e.RealName = db.real_name;
      e.TotalItems = std::to_string(db.items.size());
      e.Include = "/x[///]";
      e.SizeDatabase = "100";
      e.LastUpdate = e.StartDate = e.StartTime = "1700000000";
      e.Every = "12";
      e.TimeEvery = "1";
      e.ID = "<null>";
      entries.push_back(e);
      if (db.write_files) WriteIndex(f.databases, db);
    }
    QVERIFY(!WriteDataBases(f.databases, entries));
  }
  AppFolders Folders() const { return AppFolders::FromProgramFolder(dir_.path().toStdString()); }

 private:
  static void WriteIndex(const std::string& folder, const Database& db) {
    IndexFileWriter w;
    QVERIFY(!w.Open(folder + db.real_name + ".dbt", folder + db.real_name + ".prt"));
    w.FolderRecord(0, db.folder);
    for (const Item& i : db.items) w.ItemRecord(0, i.name, i.type, i.size, i.modified);
    QVERIFY(!w.Close());
  }
  QTemporaryDir dir_;
};

// `count` files named "<stem><n>.txt" and "<stem><n>.log" by turns.
inline std::vector<Item> ManyItems(int count, const std::string& stem) {
  std::vector<Item> items;
  for (int n = 0; n < count; ++n) items.push_back({stem + std::to_string(n) + (n % 2 ? ".log" : ".txt")});
  return items;
}

}  // namespace quelstor::gui::testing
