#include "indexing/disk_inventory.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sstream>

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/text_util.h"
#include "indexing/mountinfo.h"

namespace quelstor {

namespace {

constexpr const char* kMountInfo = "/proc/self/mountinfo";
constexpr const char* kByUuid = "/dev/disk/by-uuid";

// Device number -> filesystem UUID, from the links udev keeps (readable by any user).
std::map<dev_t, std::string> UuidLinks() {
  std::map<dev_t, std::string> uuids;
  DIR* dir = opendir(kByUuid);
  if (!dir) return uuids;
  while (dirent* d = readdir(dir)) {
    if (d->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dirfd(dir), d->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode))
      uuids.emplace(st.st_rdev, d->d_name);
  }
  closedir(dir);
  return uuids;
}

// The UUID libblkid finds by probing the device now (which needs read access). No cache: a cache
// answers for whatever filesystem the device held when it was filled, and a loop device or a card
// reader may hold another one since.
std::string ProbedUuid(const std::string& device) {
  std::string uuid;
  blkid_probe pr = blkid_new_probe_from_filename(device.c_str());
  if (!pr) return uuid;
  blkid_probe_enable_superblocks(pr, 1);
  blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_UUID);
  const char* v = nullptr;
  if (blkid_do_safeprobe(pr) == 0 && blkid_probe_lookup_value(pr, "UUID", &v, nullptr) == 0 && v) uuid = v;
  blkid_free_probe(pr);
  return uuid;
}

class SystemInventory : public DiskInventory {
 public:
  Result<std::vector<LogicalDisk>> Disks() const override {
    auto text = ReadWholeFile(kMountInfo);
    if (!text) return Error{"cannot read the list of disks: " + text.error().message};
    std::vector<MountEntry> mounts = ParseMountInfo(*text);
    std::map<dev_t, std::string> links;
    bool links_read = false;
    std::vector<LogicalDisk> disks;
    disks.reserve(mounts.size());
    for (const MountEntry& m : mounts) {
      // Read fresh at every call: the device itself first, then the links udev keeps (readable by
      // any user, but updated a moment after a change).
      std::string serial;
      if (m.source.rfind("/dev/", 0) == 0) serial = ProbedUuid(m.source);
      if (serial.empty()) {
        if (!links_read) {
          links = UuidLinks();
          links_read = true;
        }
        auto it = links.find(makedev(m.major, m.minor));
        if (it != links.end()) serial = it->second;
      }
      disks.push_back({m.mount_point, serial.empty() ? std::string(kNullSerial) : serial});
    }
    return disks;
  }
};

}  // namespace

std::string ProbeFilesystemUuid(const std::string& device) {
  return ProbedUuid(device);
}

std::unique_ptr<DiskInventory> SystemDiskInventory() {
  return std::make_unique<SystemInventory>();
}

std::string DrivePartOf(std::string_view folder, const std::vector<LogicalDisk>& disks) {
  if (folder.empty() || folder.front() != kPathDelim) return {};
  const LogicalDisk* best = nullptr;
  for (const LogicalDisk& d : disks) {
    std::string_view mp = d.name;
    if (mp.empty() || folder.substr(0, mp.size()) != mp) continue;
    bool at_boundary =
        mp.back() == kPathDelim || folder.size() == mp.size() || folder[mp.size()] == kPathDelim;
    if (at_boundary && (!best || mp.size() > best->name.size())) best = &d;
  }
  return best ? best->name : std::string();
}

// Mount points are compared exactly: Linux paths are case-sensitive, and two mounts whose names differ
// only in letter case are two disks.
Result<std::string> GetDiskID(const std::vector<std::string>& include_lines, const DiskInventory& inventory) {
  std::vector<std::string> drives;
  for (const auto& line : include_lines) {
    std::string_view folder = TrimSpace(line);
    if (!folder.empty()) drives.push_back(std::string(folder));
  }
  auto disks = inventory.Disks();
  if (!disks) return disks.error();
  std::string id;
  for (const std::string& folder : drives) {
    std::string drive = DrivePartOf(folder, *disks);
    auto it = std::find_if(disks->begin(), disks->end(),
                           [&](const LogicalDisk& d) { return !drive.empty() && d.name == drive; });
    if (it == disks->end() || it->serial == kNullSerial || it->serial.empty())
      id += kNullSerial;
    else
      id += "<" + it->serial + ">";
  }
  return std::string(TrimSpace(id));
}

}  // namespace quelstor
