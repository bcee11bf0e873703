/*
 * Maps field numbers to the members of a database row and parses the decimal numbers that rows
 * hold as text. Both Field overloads share one switch, so reading and writing by number cannot
 * disagree.
 */
#include "core/database_entry.h"

#include <charconv>

namespace quelstor {

namespace {
// Entry is deduced as const or non-const, and auto& carries that over to the returned reference.
template <class Entry>
auto& FieldOf(Entry& e, int k) {
  switch (k) {
    case 0: return e.Number;
    case 1: return e.Status;
    case 2: return e.NameDatabase;
    case 3: return e.IncludedFolder;
    case 4: return e.ExcludedFolder;
    case 5: return e.Items;
    case 6: return e.DatabaseSize;
    case 7: return e.TimeIndex;
    case 8: return e.LastUpdateText;
    case 9: return e.ScheduledText;
    case 10: return e.Every;
    case 11: return e.TimeEvery;
    case 12: return e.StartDate;
    case 13: return e.StartTime;
    case 14: return e.RealName;
    case 15: return e.SizeDatabase;
    case 16: return e.Include;
    case 17: return e.Exclude;
    case 18: return e.LastUpdate;
    case 19: return e.ID;
    case 20: return e.TotalItems;
    case 21: return e.SheduledRun;
    case 22: return e.TypeStatus;
    // Takes 23 and also every number out of range.
    default: return e.TypeSheduled;
  }
}
}  // namespace

std::string& TDatabaseEntry::Field(int k) { return FieldOf(*this, k); }
const std::string& TDatabaseEntry::Field(int k) const { return FieldOf(*this, k); }

bool TryParseInt64(std::string_view text, int64_t& out) {
  // from_chars accepts a minus sign but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // "12x" parses as 12 but stops early, so the result is false although out was written.
  return ec == std::errc() && p == text.data() + text.size();
}

int64_t ParseInt64(std::string_view text, int64_t fallback) {
  int64_t v;
  return TryParseInt64(text, v) ? v : fallback;
}

}  // namespace quelstor
