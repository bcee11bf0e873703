/*
 * Puts into words why a schedule cannot work. EveryFault judges an interval as typed, with outer
 * spaces trimmed, and demands at least 1; StoredScheduleNote judges a stored row through
 * ScheduleFault and adds the case of a 0.
 */
#include "indexing/schedule_validity.h"

#include "core/text_util.h"
#include "indexing/next_run.h"
#include "indexing/schedule_check.h"

namespace quelstor {

std::string EveryFault(std::string_view every, std::string_view time_every, int64_t now) {
  const std::string_view value = TrimSpace(every);
  const std::string quoted = "\"" + std::string(value) + "\"";
  if (value.empty()) return "the schedule's Every is empty: it needs a whole number of 1 or more";
  int64_t count;
  if (!TryParseInt64(value, count)) return "the schedule's Every " + quoted + " is not a whole number";
  if (count < 1) return "the schedule's Every must be 1 or more (it is " + quoted + ")";
  if (!NextScheduledMoment(now, value, time_every))
    return "the schedule's interval of " + std::string(value) + " units reaches beyond the calendar";
  return {};
}

std::string StoredScheduleNote(const TDatabaseEntry& row, int64_t now) {
  if (row.TypeSheduled != "1") return {};
  if (std::string fault = ScheduleFault(row, now); !fault.empty())
    return "This schedule can never run: " + fault + ".";
  int64_t count;
  // ScheduleFault lets 0 pass because a next moment exists: it is the current moment itself, so a
  // check one second later finds the row due again.
  if (TryParseInt64(row.Every, count) && count == 0)
    return "This schedule runs again at every check: its Every is 0.";
  return {};
}

}  // namespace quelstor
