// Reading /proc/self/mountinfo: one line per mount,
//   "36 35 98:0 /root /mnt/point opts [optional...] - fstype source superopts"
// with blanks, tabs, newlines and backslashes inside paths written as octal escapes ("\040").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelstor {

struct MountEntry {
  unsigned major = 0, minor = 0;
  std::string mount_point;
  std::string fstype;
  std::string source;
};

// The mounts in the order the system lists them. When two mounts share a mount point the later one
// hides the earlier, so only the later is kept (at its own position). Malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Undoes the kernel's "\ooo" escapes.
std::string UnescapeMountField(std::string_view field);

}  // namespace quelstor
