// Whether a database's disk is connected now: the disk identity recorded in its ID ("<serial>" per
// included folder, "<null>" for a folder on a disk without one) against the disks mounted now.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace quelstor
