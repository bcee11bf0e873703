// The next scheduled moment of a database, moved forward after every indexing of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quelstor {

// `now` plus `every` units of `time_every` ("0" minutes, "1" hours, "2" days, "3" calendar months),
// all in wall-clock Unix seconds. Minutes, hours and days are exact lengths; months keep the day of the
// month or take the last day of a shorter month, at the same time of day. Nothing when `every` is not a
// whole number of 0 or more, `time_every` names no unit, or the result would not fit.
std::optional<int64_t> NextScheduledMoment(int64_t now, std::string_view every, std::string_view time_every);

// `moment` plus `months` calendar months (31 January + 1 = the last day of February).
std::optional<int64_t> AddMonths(int64_t moment, int64_t months);

}  // namespace quelstor
