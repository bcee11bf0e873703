/*
 * Starts an indexing run for databases whose scheduled moment has come, unless a search, a run or
 * a database dialog is busy. The due databases are claimed in the registry file first, then the
 * grid takes over the file's schedule fields, and only then is the Index button's handler called.
 */
#include "schedule_timer.h"

#include <map>
#include <set>
#include <string>

#include "index_db_model.h"
#include "indexing/schedule_check.h"
#include "main_window.h"

namespace quelstor::gui {

void CheckSchedules(TQELMain& window, int64_t now) {
  RunState& run = window.Run();
  if (run.search || run.indexing || run.index_menu_dialog) return;
  run.scheduled_run = false;
  IndexDbModel& grid = *window.IndexDb();
  // Limits the claim to databases this grid lists.
  std::set<std::string> in_grid;
  for (const TDatabaseEntry& row : grid.Rows()) in_grid.insert(row.RealName);

  auto claim = ClaimDueDatabases(window.Folders().databases, now, window.Texts(), window.Format(),
                                 [&](const TDatabaseEntry& row) { return in_grid.count(row.RealName) != 0; });
  std::map<std::string, const TDatabaseEntry*> on_disk;
  if (claim)
    for (const TDatabaseEntry& row : claim->rows) on_disk.emplace(row.RealName, &row);
  // The file is what counts: another process may have indexed a database and moved its moment since
  // this grid read it; the run's end writes these fields back.
  for (int r = 0; r < grid.rowCount(); ++r) {
    grid.UpdateRow(r, [&](TDatabaseEntry& row) {
      // This value stands for a row the file does not hold, and for all rows when the claim
      // failed.
      row.SheduledRun = "False";
      auto found = on_disk.find(row.RealName);
      if (found == on_disk.end()) return;
      const TDatabaseEntry& disk = *found->second;
      row.SheduledRun = disk.SheduledRun;
      row.ScheduledText = disk.ScheduledText;
      row.TypeSheduled = disk.TypeSheduled;
      row.Every = disk.Every;
      row.TimeEvery = disk.TimeEvery;
      row.StartDate = disk.StartDate;
      row.StartTime = disk.StartTime;
    });
  }
  // Indexing is tested again because the button is the Stop of a run under way: a click then would
  // not start one.
  if (!claim || claim->due.empty() || run.indexing) return;
  run.scheduled_run = true;
  window.BitBtnIndexDBClick();
}

}  // namespace quelstor::gui
