// The window's one disk inventory. The database dialogs and the indexing run keep a reference to it
// for the program's life; what answers behind it is the system's inventory unless a test puts a fake
// one in its place.
#pragma once

#include <memory>
#include <vector>

#include "indexing/disk_inventory.h"

namespace quelstor::gui {

class WindowDiskInventory : public DiskInventory {
 public:
  WindowDiskInventory() : source_(SystemDiskInventory()) {}
  void Replace(std::unique_ptr<DiskInventory> source) { source_ = std::move(source); }
  Result<std::vector<LogicalDisk>> Disks() const override { return source_->Disks(); }

 private:
  std::unique_ptr<DiskInventory> source_;
};

}  // namespace quelstor::gui
