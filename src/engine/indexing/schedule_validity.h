// Whether a schedule can work, for whoever takes one from a user (the New and Edit dialogs) and
// whoever shows a stored one (the Index Menu grid, `qel list`). The schedule check skips a schedule
// that can never be due (ScheduleFault); these say so before it is stored, and beside the row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/database_entry.h"

namespace quelstor {

// Why a ticked schedule of `every` units of `time_every` (0 minutes, 1 hours, 2 days, 3 months) is
// refused at `now`, as a phrase ("the schedule's Every is empty: ..."); empty when it is accepted.
// Every must be a whole number of 1 or more: an empty Every is never due, a 0 would index the
// database again at every check, and an interval beyond the calendar never comes.
std::string EveryFault(std::string_view every, std::string_view time_every, int64_t now);

// What a user should know about the stored schedule of `row` at `now`: why it can never be due, or
// that it is due again at every check (Every 0). Empty when the row has no schedule (TypeSheduled is
// not "1") or its schedule works.
std::string StoredScheduleNote(const TDatabaseEntry& row, int64_t now);

}  // namespace quelstor
