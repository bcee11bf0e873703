/*
 * Computes the moment one interval after a given time. Minutes, hours and days are added as plain
 * seconds under overflow checks, while months go through calendar fields, where the day is cut to
 * the length of the target month.
 */
#include "indexing/next_run.h"

#include <ctime>

#include "core/database_entry.h"
#include "core/unix_time.h"

namespace quelstor {

namespace {

bool IsLeap(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int64_t year, int month0) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month0 == 1 && IsLeap(year) ? 29 : kDays[month0];
}

}  // namespace

std::optional<int64_t> AddMonths(int64_t moment, int64_t months) {
  // Years beyond this range do not fit the calendar fields of std::tm.
  constexpr int64_t kMaxMonths = int64_t{12} * 1000000;
  if (months > kMaxMonths || months < -kMaxMonths) return std::nullopt;
  std::tm tm = UnixSecondsToTm(moment);
  int64_t month_index = int64_t{tm.tm_year} * 12 + tm.tm_mon + months;
  // tm_year counts from 1900, so earlier years give a negative index. Taking off 11 first makes
  // the division round down: -1 gives year -1 and month 11, December 1899, where plain division
  // would leave month -1.
  int64_t year = month_index >= 0 ? month_index / 12 : (month_index - 11) / 12;
  int month0 = static_cast<int>(month_index - year * 12);
  tm.tm_year = static_cast<int>(year);
  tm.tm_mon = month0;
  int last = DaysInMonth(year + 1900, month0);
  // 31 January 2024 plus 1 month has last = 29 and becomes 29 February.
  if (tm.tm_mday > last) tm.tm_mday = last;
  return TmToUnixSeconds(tm);
}

std::optional<int64_t> NextScheduledMoment(int64_t now, std::string_view every, std::string_view time_every) {
  int64_t count, unit;
  if (!TryParseInt64(every, count) || !TryParseInt64(time_every, unit)) return std::nullopt;
  // A negative count would put the next moment in the past: due again at once, for ever.
  if (count < 0) return std::nullopt;
  if (unit == 3) return AddMonths(now, count);
  static constexpr int64_t kSeconds[3] = {60, 3600, 86400};
  if (unit < 0 || unit > 2) return std::nullopt;
  int64_t step, result;
  if (__builtin_mul_overflow(count, kSeconds[unit], &step) || __builtin_add_overflow(now, step, &result))
    return std::nullopt;
  return result;
}

}  // namespace quelstor
