/*
 * Compares the disk serials recorded for a database with the disks mounted now, and turns
 * successive looks into connect and disconnect changes. OnConnectTracker::Look takes each state
 * from ConnectionOf, compares it with the map left by the look before and then replaces that map,
 * so looks must go to the same tracker in time order. IndexOlderThan is asked only for a disk that
 * has just come.
 */
#include "indexing/connected_state.h"

#include <algorithm>

namespace quelstor {

// "<A1><null><B2>" gives "A1" and "B2"; an empty "<>" is dropped, and a group without its ">" ends
// the scan.
std::vector<std::string> RecordedSerials(std::string_view id) {
  std::vector<std::string> serials;
  size_t pos = 0;
  while (pos < id.size()) {
    const size_t open = id.find('<', pos);
    if (open == std::string_view::npos) break;
    const size_t close = id.find('>', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view group = id.substr(open, close - open + 1);
    if (group != kNullSerial && close > open + 1) serials.emplace_back(id.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  return serials;
}

DiskConnection ConnectionOf(std::string_view id, const std::vector<LogicalDisk>& disks) {
  const std::vector<std::string> serials = RecordedSerials(id);
  if (serials.empty()) return DiskConnection::kUnknown;
  for (const std::string& s : serials)
    if (std::none_of(disks.begin(), disks.end(), [&](const LogicalDisk& d) { return d.serial == s; }))
      return DiskConnection::kNotConnected;
  return DiskConnection::kConnected;
}

std::string_view ConnectionWord(DiskConnection c) {
  switch (c) {
    case DiskConnection::kConnected:
      return "yes";
    case DiskConnection::kNotConnected:
      return "no";
    case DiskConnection::kUnknown:
      break;
  }
  return "unknown";
}

bool IndexOlderThan(const TDatabaseEntry& row, const OnConnectAge& age, int64_t now) {
  const int64_t last = ParseInt64(row.LastUpdate, 0);
  if (row.TimeIndex == "-" || last <= 0) return true;
  // Reaching the age exactly counts: last 1000, now 4600 and an age of 3600 give true.
  return now - last >= age.seconds;
}

std::vector<OnConnectTracker::Change> OnConnectTracker::Look(const std::vector<TDatabaseEntry>& rows,
                                                             const DatabaseOptionsTable& options,
                                                             const std::vector<LogicalDisk>& disks,
                                                             int64_t now) {
  std::vector<Change> changes;
  std::map<std::string, bool> connected;
  for (const TDatabaseEntry& row : rows) {
    const DatabaseSwitches sw = options.Get(row.RealName);
    // Of several rows with one RealName, the first decides.
    if (!sw.on_connect || connected.count(row.RealName)) continue;
    const bool is = ConnectionOf(row.ID, disks) == DiskConnection::kConnected;
    connected[row.RealName] = is;
    auto was = connected_.find(row.RealName);
    // A name without an earlier state counts as not connected, so a disk absent at the first look
    // reports no change.
    if (is == (was != connected_.end() && was->second)) continue;
    changes.push_back({row.RealName, is, is && IndexOlderThan(row, *sw.on_connect, now)});
  }
  // Replaced, not merged: a database whose row or option is gone is forgotten without a change,
  // and counts as new if it returns with its disk connected.
  connected_ = std::move(connected);
  return changes;
}

}  // namespace quelstor
