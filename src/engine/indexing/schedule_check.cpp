/*
 * Decides which databases are due and claims them in the registry. MarkDueDatabases goes over the
 * rows, reports those whose schedule ScheduleFault rejects and compares the current moment with
 * DueMoment for the rest. ClaimDueDatabases first runs it on a plain read; when a row is due, it
 * runs it again inside a registry update, moves the due rows one interval on and rebuilds the
 * marks from the claimed names.
 */
#include "indexing/schedule_check.h"

#include <algorithm>
#include <utility>

#include "core/registry.h"
#include "core/registry_update.h"
#include "indexing/next_run.h"

namespace quelstor {

namespace {

constexpr int64_t kDay = 86400;

// C++ division rounds toward zero, which would put moments before 1970 on the wrong day: -1 /
// 86400 is 0, while this gives -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// Both fields get the same moment: DueMoment takes the day from one and the time of day from the
// other, so together they give that moment back.
void MoveClaimedMoment(TDatabaseEntry& row, int64_t now) {
  if (auto next = NextScheduledMoment(now, row.Every, row.TimeEvery)) {
    row.StartDate = std::to_string(*next);
    row.StartTime = row.StartDate;
  }
}

}  // namespace

std::optional<int64_t> DueMoment(std::string_view start_date, std::string_view start_time) {
  int64_t date, time;
  if (!TryParseInt64(start_date, date) || !TryParseInt64(start_time, time)) return std::nullopt;
  const int64_t midnight = FloorDiv(date, kDay) * kDay;  // no overflow: |midnight| <= |date| + kDay
  // StartDate 180000 gives midnight 172800, StartTime 90000 gives 3600 seconds into its day, and
  // the due moment is 176400.
  const int64_t time_of_day = time - FloorDiv(time, kDay) * kDay;
  int64_t due;
  if (__builtin_add_overflow(midnight, time_of_day, &due)) return std::nullopt;
  return due;
}

bool HasSchedule(const TDatabaseEntry& row) {
  return row.TypeSheduled == "1";
}

std::string ScheduleFault(const TDatabaseEntry& row, int64_t now) {
  int64_t number;
  if (!TryParseInt64(row.StartDate, number))
    return "its StartDate " + Quoted(row.StartDate) + " is not a whole number";
  if (!TryParseInt64(row.StartTime, number))
    return "its StartTime " + Quoted(row.StartTime) + " is not a whole number";
  if (!DueMoment(row.StartDate, row.StartTime)) return "its StartDate and StartTime give no moment";
  if (!TryParseInt64(row.Every, number) || number < 0)
    return "its Every " + Quoted(row.Every) + " is not a whole number of 0 or more";
  if (!TryParseInt64(row.TimeEvery, number) || number < 0 || number > 3)
    return "its TimeEvery " + Quoted(row.TimeEvery) + " names no unit (0 minutes, 1 hours, 2 days, 3 months)";
  // Every and TimeEvery are valid on their own by now, so what fails here is the size of the
  // result: 12000001 months, for example, is over the limit in AddMonths.
  if (!NextScheduledMoment(now, row.Every, row.TimeEvery))
    return "its interval of " + row.Every + " units reaches beyond the calendar";
  return {};
}

ScheduleCheck MarkDueDatabases(std::vector<TDatabaseEntry>& rows, int64_t now,
                               const std::function<bool(const TDatabaseEntry&)>& runnable) {
  ScheduleCheck check;
  for (size_t i = 0; i < rows.size(); ++i) {
    TDatabaseEntry& row = rows[i];
    row.SheduledRun = "False";
    if (!HasSchedule(row)) continue;
    if (std::string fault = ScheduleFault(row, now); !fault.empty()) {
      check.problems.push_back("'" + row.NameDatabase + "': " + fault);
      continue;
    }
    // The dereference relies on ScheduleFault above, which reports a row without a due moment and
    // so keeps it from getting here.
    if (now <= *DueMoment(row.StartDate, row.StartTime)) continue;  // equal is not yet due
    if (runnable && !runnable(row)) continue;
    row.SheduledRun = "True";
    check.due.push_back(i);
  }
  return check;
}

Result<ScheduleClaim> ClaimDueDatabases(const std::string& databases_folder, int64_t now, const ShownText& shown,
                                        const std::function<bool(const TDatabaseEntry&)>& runnable) {
  // A plain read first: the file is replaced in one step, so it is whole, and a check that finds
  // nothing due (nearly every check) writes nothing.
  Result<RegistryLoad> peek = ReadDataBases(databases_folder, shown);
  if (!peek) return peek.error();
  ScheduleClaim claim;
  ScheduleCheck check = MarkDueDatabases(peek->rows, now, runnable);
  if (check.due.empty()) {
    claim.rows = std::move(peek->rows);
    claim.problems = std::move(check.problems);
    claim.warnings = std::move(peek->warnings);
    return claim;
  }
  // Under the registry lock, on the file as it is now: another process may have claimed or changed
  // the same databases since the read above.
  std::vector<std::string> claimed;  // RealNames, so the marks survive whatever the update hands back
  Result<RegistryLoad> updated =
      UpdateDataBases(databases_folder, shown, [&](std::vector<TDatabaseEntry>& rows) -> Status {
        // The whole check is replaced, because its indexes and problems must belong to the rows of
        // this update; those of the first read could point at other rows.
        check = MarkDueDatabases(rows, now, runnable);
        claimed.clear();
        for (size_t i : check.due) {
          MoveClaimedMoment(rows[i], now);
          claimed.push_back(rows[i].RealName);
        }
        return std::nullopt;
      });
  if (!updated) return updated.error();
  claim.rows = std::move(updated->rows);
  // The claimed rows now carry a start moment that is no longer due, so marking them again by the
  // clock would find none of them; the names collected during the update decide instead.
  for (size_t i = 0; i < claim.rows.size(); ++i) {
    TDatabaseEntry& row = claim.rows[i];
    const bool due = std::find(claimed.begin(), claimed.end(), row.RealName) != claimed.end();
    row.SheduledRun = due ? "True" : "False";
    if (due) claim.due.push_back(i);
  }
  claim.problems = std::move(check.problems);
  claim.warnings = std::move(updated->warnings);
  return claim;
}

}  // namespace quelstor
