// A disk inventory for tests: the disks it lists are set by the test, and it can be made unreadable.
#pragma once

#include <string>
#include <vector>

#include "indexing/disk_inventory.h"

namespace quelstor::testing {

class FakeInventory : public DiskInventory {
 public:
  FakeInventory() = default;
  explicit FakeInventory(std::vector<LogicalDisk> listed) : disks(std::move(listed)) {}

  Result<std::vector<LogicalDisk>> Disks() const override {
    if (!failure.empty()) return Error{failure};
    return disks;
  }

  std::vector<LogicalDisk> disks;
  std::string failure;  // non-empty: the list cannot be read, and this is the reason given
};

}  // namespace quelstor::testing
