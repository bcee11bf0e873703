// TDatabaseEntry: one registered database. Every value is text, numbers included, because the row is
// what the registry grid shows and what Databases.ini stores.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelstor {

struct TDatabaseEntry {
  bool Checked = false;  // the row's check box: chosen for the next indexing run ("Active")

  std::string Number;          // 0  position when loaded or added, 1-based
  std::string Status;          // 1  status word in the current language
  std::string NameDatabase;    // 2  title
  std::string IncludedFolder;  // 3  display form of Include: folders each followed by ";"
  std::string ExcludedFolder;  // 4  display form of Exclude
  std::string Items;           // 5  TotalItems as "#,##0"
  std::string DatabaseSize;    // 6  FormatSize(SizeDatabase), or the raw text below 1
  std::string TimeIndex;       // 7  FormatDuration of the last indexing, "-" if never indexed
  std::string LastUpdateText;  // 8  LastUpdate as date and time, empty when 0
  std::string ScheduledText;   // 9  "Yes"/"No" in the current language
  std::string Every;           // 10 schedule interval count
  std::string TimeEvery;       // 11 unit: "0" minutes, "1" hours, "2" days, "3" months
  std::string StartDate;       // 12 date of the next scheduled run, Unix seconds
  std::string StartTime;       // 13 time of day of the next scheduled run, Unix seconds
  std::string RealName;        // 14 base name of the index files
  std::string SizeDatabase;    // 15 bytes of both index files
  std::string Include;         // 16 folders each followed by "[///]"
  std::string Exclude;         // 17 folders each followed by "[///]"
  std::string LastUpdate;      // 18 end of the last indexing (or creation), Unix seconds
  std::string ID;              // 19 "<serial>" or "<null>" per included folder
  std::string TotalItems;      // 20 item records of the last indexing
  std::string SheduledRun;     // 21 "True" while the schedule check finds it due
  std::string TypeStatus;      // 22 status code "01".."10" behind Status
  std::string TypeSheduled;    // 23 "1" with a schedule, else "0"

  static constexpr int kFieldCount = 24;

  // Field k (0..23) in the order above; the grid's column k+1 shows it.
  std::string& Field(int k);
  const std::string& Field(int k) const;
};

// Status codes kept in TypeStatus beside the shown word.
namespace status_code {
inline constexpr std::string_view kQueued = "01";
inline constexpr std::string_view kSearching = "02";
inline constexpr std::string_view kStopped = "03";
inline constexpr std::string_view kFinish = "04";
inline constexpr std::string_view kDifferentDisk = "05";
inline constexpr std::string_view kPathNotFound = "06";
inline constexpr std::string_view kScheduledCompleted = "07";
inline constexpr std::string_view kCompleted = "08";
inline constexpr std::string_view kWorking = "09";
inline constexpr std::string_view kScheduledWorking = "10";
}  // namespace status_code

// Reads a whole decimal 64-bit integer with optional sign; anything else (empty, trailing text,
// overflow) gives `fallback`. Stored numbers are text, so every reader goes through here.
int64_t ParseInt64(std::string_view text, int64_t fallback = 0);
bool TryParseInt64(std::string_view text, int64_t& out);

// Trims blanks (spaces and tabs) from both ends; one of the text helpers of core/text_util.h, declared
// here too for the readers of this header that use it.
std::string_view TrimBlanks(std::string_view s);

}  // namespace quelstor
