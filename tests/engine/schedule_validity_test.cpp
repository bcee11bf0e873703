// Which schedules a user is refused (EveryFault) and which stored ones are flagged where they are
// shown (StoredScheduleNote), named by the phrase each gives.
#include "indexing/schedule_validity.h"

#include <gtest/gtest.h>

#include "indexing/schedule_check.h"

namespace quelstor {
namespace {

constexpr int64_t kNow = 1700000000;  // 2023-11-14

TEST(ScheduleValidity, EveryMustBeAWholeNumberOfOneOrMoreWithinTheCalendar) {
  struct Case {
    const char* every;
    const char* unit;
    const char* says;  // "" when accepted
  } const cases[] = {
      {"", "1", "Every is empty"},
      {"  ", "1", "Every is empty"},
      {"0", "0", "1 or more (it is \"0\")"},
      {"000", "3", "1 or more"},
      {"-2", "1", "1 or more (it is \"-2\")"},
      {"12x", "1", "\"12x\" is not a whole number"},
      {"99999999999999999999", "2", "not a whole number"},
      {"99999999", "3", "beyond the calendar"},
      {"9223372036854775807", "0", "beyond the calendar"},
      {"1", "0", ""},
      {"12", "1", ""},
      {" 7 ", "2", ""},
      {"120", "3", ""},
  };
  for (const Case& c : cases) {
    const std::string fault = EveryFault(c.every, c.unit, kNow);
    if (*c.says == '\0')
      EXPECT_EQ(fault, "") << "'" << c.every << "'";
    else
      EXPECT_NE(fault.find(c.says), std::string::npos) << "'" << c.every << "': " << fault;
  }
}

TEST(ScheduleValidity, AStoredScheduleIsFlaggedWhenTheCheckWouldSkipItOrRunItAlways) {
  struct Case {
    const char* type_sheduled;
    const char* every;
    const char* time_every;
    const char* start;
    const char* says;  // "" when nothing is to be said
  } const cases[] = {
      {"1", "", "1", "1700000000", "can never run: its Every \"\""},
      {"1", "-4", "1", "1700000000", "can never run: its Every \"-4\""},
      {"1", "5", "7", "1700000000", "can never run: its TimeEvery \"7\""},
      {"1", "5", "1", "soon", "can never run: its StartDate \"soon\""},
      {"1", "0", "1", "1700000000", "runs again at every check"},
      {"1", "5", "1", "1700000000", ""},
      {"0", "", "9", "never", ""},  // no schedule: its fields are not looked at
  };
  for (const Case& c : cases) {
    TDatabaseEntry row;
    row.NameDatabase = "db";
    row.TypeSheduled = c.type_sheduled;
    row.Every = c.every;
    row.TimeEvery = c.time_every;
    row.StartDate = row.StartTime = c.start;
    const std::string note = StoredScheduleNote(row, kNow);
    if (*c.says == '\0') {
      EXPECT_EQ(note, "") << c.every << "/" << c.time_every << "/" << c.start;
      continue;
    }
    EXPECT_NE(note.find(c.says), std::string::npos) << note;
    // Exactly the schedules the check names as never due are called so.
    EXPECT_EQ(note.find("can never run") != std::string::npos, !ScheduleFault(row, kNow).empty()) << note;
  }
}

}  // namespace
}  // namespace quelstor
