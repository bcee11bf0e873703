// Whether a database's disk is connected now: the disk identity recorded in its ID ("<serial>" per
// included folder, "<null>" for a folder on a disk without one) against the disks mounted now.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/database_entry.h"
#include "core/database_options_file.h"
#include "indexing/disk_inventory.h"

namespace quelstor {

enum class DiskConnection {
  kUnknown,       // no included folder has a recorded serial: nothing to look for
  kConnected,     // every recorded serial is mounted somewhere now
  kNotConnected,  // at least one recorded serial is mounted nowhere
};

// The serials recorded in an ID, in order, without their angle brackets; "<null>" groups and text
// outside a group are left out.
std::vector<std::string> RecordedSerials(std::string_view id);

DiskConnection ConnectionOf(std::string_view id, const std::vector<LogicalDisk>& disks);

// "yes", "no" or "unknown", as qel status prints it.
std::string_view ConnectionWord(DiskConnection c);

// Whether the index of `row` is older than `age` at `now` (Unix seconds): never indexed is older than
// any age; age 0 is always old enough.
bool IndexOlderThan(const TDatabaseEntry& row, const OnConnectAge& age, int64_t now);

// The decisions of "index when connected", for qel watch and the window: fed with each fresh look at
// the mount table, it tells which databases with the on-connect option saw their disk come or go since
// the last look, and which of those that came are to be indexed now (their index older than their age).
// Only a change counts: a disk that stays connected starts nothing more, and one that came and went
// between two looks is not seen at all. The first look finds every connected disk new.
class OnConnectTracker {
 public:
  struct Change {
    std::string real_name;
    bool connected = false;  // the disk came (true) or went (false)
    bool index_due = false;  // came, and the index is older than the option's age
  };
  std::vector<Change> Look(const std::vector<TDatabaseEntry>& rows, const DatabaseOptionsTable& options,
                           const std::vector<LogicalDisk>& disks, int64_t now);
  // The disk of `real_name` left while it was being indexed: its return is a new connection.
  void Forget(const std::string& real_name) { connected_.erase(real_name); }

 private:
  std::map<std::string, bool> connected_;  // RealName -> connected at the last look
};

}  // namespace quelstor
