// TimerScheduledTimer's work: every five seconds the window checks the schedules and, when databases
// are due, starts a scheduled indexing run through the Index button's click.
#pragma once

#include <cstdint>

namespace quelstor::gui {

class TQELMain;

// One schedule check at `now` (wall-clock Unix seconds). Does nothing while a search, an indexing run
// or an Index-menu dialog is under way. The check is made on Databases.ini as it is on disk, limited
// to the databases of the window's grid, and claims the due ones there (see ClaimDueDatabases), so that
// `qel scheduled` from cron or a second window never takes the same database at the same moment. Each
// grid row takes SheduledRun and every stored field from the file (its check mark and status stay);
// then, when one is due, the scheduled-run flag is raised and the Index button clicked.
void CheckSchedules(TQELMain& window, int64_t now);

}  // namespace quelstor::gui
