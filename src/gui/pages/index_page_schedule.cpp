// The Index Menu page's schedule: every five seconds TimerScheduled checks the schedules and, when
// databases are due, starts a scheduled indexing run through the Index button's click.
#include <map>
#include <set>
#include <string>

#include "core/unix_time.h"
#include "indexing/schedule_check.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"

namespace quelstor::gui {

void IndexPage::TimerScheduledTimer() {
  StartOnConnectRun();  // one that waited for the window to be at rest
  CheckSchedules(NowUnixSeconds());
}

void IndexPage::CheckSchedules(int64_t now) {
  RunState& run = run_;
  if (run.search || run.indexing || run.index_menu_dialog) return;
  run.scheduled_run = false;
  IndexDbModel& grid = *index_db_;
  std::set<std::string> in_grid;
  for (const TDatabaseEntry& row : grid.Rows()) in_grid.insert(row.RealName);

  auto claim = ClaimDueDatabases(folders_.databases, now, words_,
                                 [&](const TDatabaseEntry& row) { return in_grid.count(row.RealName) != 0; });
  std::map<std::string, const TDatabaseEntry*> on_disk;
  if (claim)
    for (const TDatabaseEntry& row : claim->rows) on_disk.emplace(row.RealName, &row);
  // The file is what counts: another process (qel edit, qel index, qel scheduled, a second window)
  // may have changed a database since this grid read it, and a scheduled run must index the database
  // as it is defined now. The row keeps only what the file does not hold: its place, its check mark
  // and its status.
  for (int r = 0; r < grid.rowCount(); ++r) {
    const TDatabaseEntry& shown = grid.Rows()[static_cast<size_t>(r)];
    auto found = on_disk.find(shown.RealName);
    TDatabaseEntry fresh = found == on_disk.end() ? shown : *found->second;
    if (found == on_disk.end()) fresh.SheduledRun = "False";
    fresh.Checked = shown.Checked;
    fresh.Number = shown.Number;
    fresh.Status = shown.Status;
    fresh.TypeStatus = shown.TypeStatus;
    bool same = true;
    for (int k = 0; k < TDatabaseEntry::kFieldCount && same; ++k) same = fresh.Field(k) == shown.Field(k);
    if (!same) grid.UpdateRow(r, [&fresh](TDatabaseEntry& row) { row = fresh; });
  }
  if (!claim || claim->due.empty() || run.indexing) return;
  run.scheduled_run = true;
  BitBtnIndexDBClick();
}

}  // namespace quelstor::gui
