// The texts every grid, panel and dialog shows for sizes, counts, durations and moments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelstor {

// Number and date conventions as a value: qel takes them from the C library's locale (the window
// writes its moments with the desktop's locale and takes only the separators from here). Date and
// time patterns are strftime patterns.
struct DisplayFormat {
  std::string decimal_separator = ".";
  std::string thousands_separator = ",";
  std::string short_date = "%d/%m/%Y";
  std::string long_time = "%H:%M:%S";

  // From the C library locale currently set (LC_NUMERIC, LC_TIME); call setlocale first.
  static DisplayFormat FromCLocale();
};

// Bytes with a unit chosen by powers of 1024, at most two decimals: 1024 -> "1024 Bytes",
// 1025 -> "1 KB", 1536 -> "1.5 KB". Zero has no digit at all: " Bytes".
std::string FormatSize(int64_t bytes, const DisplayFormat& fmt);

// "#,##0": thousands separators, no decimals.
std::string FormatCount(int64_t count, const DisplayFormat& fmt);

// "01d 02h 03m 04s " with the zero parts left out; "0.5s" for anything below one second.
std::string FormatDuration(int32_t milliseconds);

// The reverse of FormatDuration, in whole seconds, for sorting. Reads at most two digits before each
// of the letters d, h, m, s; "-", "0.5s" and the empty text give 0.
int64_t ParseDuration(std::string_view text);

// A moment given as Unix seconds of local wall-clock time: the short date, a blank and the long time;
// the time is left out when it is exactly 00:00:00.
std::string FormatDateTime(int64_t unix_seconds, const DisplayFormat& fmt);

}  // namespace quelstor
