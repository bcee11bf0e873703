// The window that the indexing-run, schedule and delete tests drive: a temporary program folder, a
// fake disk inventory in which "/" is the disk ROOT-UUID, the database dialogs and the Stop notices,
// created in the order the program creates them; and a watcher of the turns of the event loop that a
// run under way gives.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "../fake_inventory.h"
#include "core/registry.h"
#include "dialogs/stop_notice.h"
#include "main_window.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "shell/boot.h"
#include "window_test_support.h"

namespace quelstor::gui::testing {

// Calls `step(n)` at every turn of the event loop the walk gives (once per folder), n counting from 1.
struct PumpWatcher {
  QTimer timer;
  int turns = 0;
  explicit PumpWatcher(std::function<void(int)> step) {
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this, step] { step(++turns); });
    timer.start();
  }
};

struct WindowWithDialogs {
  enum class Delete { kNoDialogs, kDialogs };

  explicit WindowWithDialogs(Delete delete_dialogs) {
    w = std::make_unique<TQELMain>(home.Folders());
    auto fake =
        std::make_unique<quelstor::testing::FakeInventory>(std::vector<LogicalDisk>{{"/", "ROOT-UUID"}});
    inventory = fake.get();
    w->SetDiskInventory(std::move(fake));
    CreateDatabaseDialogs(*w);
    if (delete_dialogs == Delete::kDialogs) w->Index()->CreateDeleteDialogs();
    w->AttachStopNotices(new TStopIndexMain(w->Texts(), w.get()), new TStopSearchMain(w->Texts(), w.get()));
  }

  const TDatabaseEntry& Row(int r) const { return w->IndexDb()->Rows().at(size_t(r)); }
  // The registry as it is on disk; empty when it cannot be read.
  std::vector<TDatabaseEntry> SavedRows() const {
    auto load = ReadDataBases(w->Folders().databases, w->Words());
    return load.ok() ? load->rows : std::vector<TDatabaseEntry>{};
  }

  Home home;
  std::unique_ptr<TQELMain> w;
  quelstor::testing::FakeInventory* inventory = nullptr;
};

}  // namespace quelstor::gui::testing
