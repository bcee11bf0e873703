// Stored moments are whole seconds since 1970-01-01 00:00:00 of the local wall-clock time: the local
// date and time are read as if they were UTC, so no zone shift happens in either direction. A
// catalogue therefore shows the same wall-clock times wherever and whenever it is read.
#pragma once

#include <cstdint>
#include <ctime>

namespace quelstor {

// Wall-clock fields to Unix seconds (tm_isdst and tm_gmtoff are ignored).
int64_t TmToUnixSeconds(const std::tm& wall_clock);

// Unix seconds back to wall-clock fields.
std::tm UnixSecondsToTm(int64_t unix_seconds);

// A real instant (time_t, e.g. an mtime) as local wall-clock Unix seconds.
int64_t LocalUnixSeconds(std::time_t instant);

// Now, as local wall-clock Unix seconds.
int64_t NowUnixSeconds();

}  // namespace quelstor
