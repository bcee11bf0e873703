/*
 * Checks the texts shown for sizes, counts, durations and dates, and the reading of a duration
 * back from its text. Separators and date patterns are passed in as a DisplayFormat, so those
 * results do not hang on the machine's locale. Times are wall-clock readings stored as if they
 * were UTC; only the last test depends on the process time zone.
 */
#include "core/display_format.h"

#include <gtest/gtest.h>

#include "core/unix_time.h"

namespace quelstor {
namespace {

// The order is decimal separator, thousands separator, date pattern, time pattern.
DisplayFormat PointAndComma() { return DisplayFormat{".", ",", "%d/%m/%Y", "%H:%M:%S"}; }

// A unit holds up to and including 1024 of itself: 1024 stays in bytes and 1025 becomes "1 KB". TB
// is the largest, so INT64_MAX, about 2^63 / 2^40, gives 8388608 TB. Zero shows no digit, only the
// space and the unit.
TEST(FormatSize, UnitBoundariesAndRounding) {
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, " Bytes"},
      {1, "1 Bytes"},
      {1024, "1024 Bytes"},
      {1025, "1 KB"},
      {1536, "1.5 KB"},
      {1048576, "1024 KB"},
      {1048577, "1 MB"},
      {1073741825, "1 GB"},
      {1099511627777, "1 TB"},
      {1099511627776LL * 1000, "1000 TB"},
      {1024 + 1024 / 8 * 3, "1.38 KB"},      // 1.375 rounds up to two decimals
      {1153434, "1.1 MB"},
      {INT64_MAX, "8388608 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes, PointAndComma()), c.text) << c.bytes;
}

TEST(FormatSize, UsesTheLocaleDecimalSeparator) {
  DisplayFormat comma{",", ".", "%d/%m/%Y", "%H:%M:%S"};
  EXPECT_EQ(FormatSize(1536, comma), "1,5 KB");
}

TEST(FormatCount, ThousandsSeparators) {
  EXPECT_EQ(FormatCount(0, PointAndComma()), "0");
  EXPECT_EQ(FormatCount(999, PointAndComma()), "999");
  EXPECT_EQ(FormatCount(1000, PointAndComma()), "1,000");
  EXPECT_EQ(FormatCount(1234567, PointAndComma()), "1,234,567");
  EXPECT_EQ(FormatCount(-1234567, PointAndComma()), "-1,234,567");
  // This separator takes three bytes in UTF-8, so it has to be handled as a string and not as one
  // char.
  DisplayFormat narrow{",", "\u202f", "", ""};
  EXPECT_EQ(FormatCount(1234567, narrow), "1\u202f234\u202f567");
}

// Parts that are zero are left out, each part written ends in a space, and milliseconds are cut,
// not rounded: 1999 gives "01s ". Anything under a second, negatives included, gives "0.5s".
TEST(FormatDuration, PartsAndTheSubSecondText) {
  struct Case {
    int32_t ms;
    const char* text;
  } cases[] = {{0, "0.5s"},          {999, "0.5s"},        {-5, "0.5s"},
               {1000, "01s "},       {60000, "01m "},      {65000, "01m 05s "},
               {3600000, "01h "},    {86400000, "01d "},   {90061000, "01d 01h 01m 01s "},
               {1999, "01s "},       {INT32_MAX, "24d 20h 31m 23s "}};
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

// Only the last two digits before a unit count, so "123d " reads as 23 days.
TEST(ParseDuration, ReadsBackWhatFormatDurationWrites) {
  struct Case {
    const char* text;
    int64_t seconds;
  } cases[] = {{"01m 05s ", 65}, {"0s", 0},          {"0.5s", 0},  {"", 0},    {"-", 0},
               {"02d 03h ", 183600}, {"  01h  ", 3600}, {"123d ", 23 * 86400}, {"xxs", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseDuration(c.text), c.seconds) << c.text;
  // The largest value is 23 days and some hours, so its day part still fits in two digits.
  for (int32_t ms : {1000, 65000, 3599000, 90061000, 2000000000})
    EXPECT_EQ(ParseDuration(FormatDuration(ms)), ms / 1000) << ms;
}

TEST(FormatDateTime, LeavesOutMidnightAndShiftsNoZone) {
  // 2024-03-31 02:30:00 does not exist in Madrid (the clocks jump); stored wall-clock seconds still
  // show exactly what was stored because no zone is applied.
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 stand for March 2024.
  tm.tm_year = 124, tm.tm_mon = 2, tm.tm_mday = 31, tm.tm_hour = 2, tm.tm_min = 30;
  int64_t s = TmToUnixSeconds(tm);
  EXPECT_EQ(s, 1711852200);
  EXPECT_EQ(FormatDateTime(s, PointAndComma()), "31/03/2024 02:30:00");
  tm.tm_hour = 0, tm.tm_min = 0;
  EXPECT_EQ(FormatDateTime(TmToUnixSeconds(tm), PointAndComma()), "31/03/2024");
}

TEST(UnixTime, LocalWallClockIsReadAsUtc) {
  // The tests run with TZ=Europe/Madrid: a real instant shows its local wall-clock reading.
  std::time_t noon_utc = 1719835200;  // 2024-07-01 12:00:00 UTC = 14:00 in Madrid (summer time)
  int64_t local = LocalUnixSeconds(noon_utc);
  EXPECT_EQ(local - noon_utc, 2 * 3600);
  // The shifted value is no longer a real instant; read as UTC it gives the local hour, 12 + 2 =
  // 14.
  std::tm back = UnixSecondsToTm(local);
  EXPECT_EQ(back.tm_hour, 14);
}

}  // namespace
}  // namespace quelstor
