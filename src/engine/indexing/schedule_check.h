// The schedule check: which registered databases are due for a scheduled indexing. The window runs it
// every five seconds, `qel scheduled` once from cron or a systemd timer; both hand in the clock, so the
// rules are tested without waiting.
//
// A database is due when it has a schedule and the current moment is strictly later than its due
// moment: the date part of StartDate plus the time-of-day part of StartTime (wall-clock Unix seconds,
// day boundaries at multiples of 86400). A schedule that could never move on after its run (a StartDate,
// StartTime or Every that is not a whole number, a negative Every, a TimeEvery that names no unit) is
// never due: indexing it would leave its moment in the past and start it again at every check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/database_entry.h"
#include "core/result.h"
#include "core/shown_text.h"

namespace quelstor {

// The due moment of StartDate and StartTime; nothing when either is not a whole decimal number or the
// sum does not fit.
std::optional<int64_t> DueMoment(std::string_view start_date, std::string_view start_time);

// The database has a schedule (TypeSheduled "1", from the registry's ScheduledDB "True").
bool HasSchedule(const TDatabaseEntry& row);

// Why the schedule of `row` cannot work, as a phrase ("its Every \"\" is not a whole number of at
// least 0"); empty when it can.
std::string ScheduleFault(const TDatabaseEntry& row, int64_t now);

struct ScheduleCheck {
  std::vector<size_t> due;            // rows marked due, in grid order
  std::vector<std::string> problems;  // "'Title': <fault>" for every scheduled row that is never due
};

// Sets SheduledRun on every row: "True" where the database is due at `now`, "False" elsewhere. Rows
// that `runnable` refuses (when given) are never marked.
ScheduleCheck MarkDueDatabases(std::vector<TDatabaseEntry>& rows, int64_t now,
                               const std::function<bool(const TDatabaseEntry&)>& runnable = {});

struct ScheduleClaim {
  std::vector<TDatabaseEntry> rows;   // the registry as on disk, SheduledRun marked
  std::vector<size_t> due;            // the rows claimed for a scheduled run
  std::vector<std::string> problems;  // as ScheduleCheck::problems
  std::vector<std::string> warnings;  // what was wrong with a damaged Databases.ini
};

// One schedule check against Databases.ini as it is on disk at `now`. When databases are due they are
// claimed in one registry update: their StartDate and StartTime move to one interval after `now`, so
// that a check in another process (a second window, cron) does not take them too while this one
// indexes them; the run then moves them again from the end of each indexing. A run that never comes
// (a crash, a Stop before the database) therefore retries after one interval, not every five seconds.
// Nothing is written when nothing is due. `runnable` limits the check to the databases the caller can
// index (the window: the rows of its grid, matched by RealName).
Result<ScheduleClaim> ClaimDueDatabases(const std::string& databases_folder, int64_t now, const ShownText& shown,
                                        const std::function<bool(const TDatabaseEntry&)>& runnable = {});

}  // namespace quelstor
