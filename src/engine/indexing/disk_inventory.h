// The disks the system has mounted, with the identity stored in a database's ID: a disk's name is its
// mount point, its serial the filesystem UUID ("<null>" where none can be had). The inventory is an
// interface so tests can stand in a fake one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

inline constexpr std::string_view kNullSerial = "<null>";

struct LogicalDisk {
  std::string name;    // mount point, e.g. "/" or "/media/ana/CAMERA"
  std::string serial;  // filesystem UUID, or "<null>"
};

class DiskInventory {
 public:
  virtual ~DiskInventory() = default;
  // Every mounted filesystem, in the system's order; an error when the list cannot be read.
  virtual Result<std::vector<LogicalDisk>> Disks() const = 0;
};

// The real inventory, from /proc/self/mountinfo, a libblkid probe of each mounted device and
// /dev/disk/by-uuid; read afresh at every call (nothing is cached between calls).
std::unique_ptr<DiskInventory> SystemDiskInventory();

// The filesystem UUID a libblkid probe finds on a device (or a filesystem image file) now; needs read
// access. Empty when there is none.
std::string ProbeFilesystemUuid(const std::string& device);

// The "drive part" of a folder: the mount point that contains it (longest prefix at a "/" boundary),
// or the empty text when no disk contains it (a relative path, or a path from another system).
std::string DrivePartOf(std::string_view folder, const std::vector<LogicalDisk>& disks);

// The disk identity of the include lines: one "<serial>" or "<null>" per line that is not empty after
// trimming, in line order, joined without separator. Fails only when the inventory cannot be read.
Result<std::string> GetDiskID(const std::vector<std::string>& include_lines, const DiskInventory& inventory);

}  // namespace quelstor
