/*
 * Converts between wall-clock fields and seconds by treating the fields as UTC; only
 * LocalUnixSeconds applies the time zone.
 */
#include "core/unix_time.h"

namespace quelstor {

int64_t TmToUnixSeconds(const std::tm& wall_clock) {
  // timegm normalises the fields it is given, hence the copy.
  std::tm copy = wall_clock;
  return static_cast<int64_t>(timegm(&copy));
}

std::tm UnixSecondsToTm(int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

int64_t LocalUnixSeconds(std::time_t instant) {
  std::tm tm{};
  localtime_r(&instant, &tm);
  return TmToUnixSeconds(tm);
}

int64_t NowUnixSeconds() { return LocalUnixSeconds(std::time(nullptr)); }

}  // namespace quelstor
