/*
 * Splits one item line into its fields by position, and fills the caller's record only after the
 * whole shape has been checked.
 */
#include "indexing/index_format.h"

#include "core/app_folders.h"

namespace quelstor {

bool ParseItemLine(std::string_view line, ItemRecord& out) {
  size_t s1 = line.find(kFieldSep);
  if (s1 == std::string_view::npos) return false;
  size_t s2 = line.find(kFieldSep, s1 + kFieldSep.size());
  if (s2 == std::string_view::npos) return false;
  size_t type_pos = s2 + kFieldSep.size();
  if (line.size() < type_pos + 1 + kFieldSep.size() ||
      line.substr(type_pos + 1, kFieldSep.size()) != kFieldSep)
    return false;
  // For "12[///]a.txt[///]a[///]5[///]99", s1 is 2, s2 is 12, type_pos is 17 and size_pos is 23.
  size_t size_pos = type_pos + 1 + kFieldSep.size();
  size_t s4 = line.find(kFieldSep, size_pos);
  if (s4 == std::string_view::npos) return false;
  out.folder_number = line.substr(0, s1);
  out.name = line.substr(s1 + kFieldSep.size(), s2 - s1 - kFieldSep.size());
  out.type = line[type_pos];
  out.size = line.substr(size_pos, s4 - size_pos);
  // No further search is made, so separators after the fourth stay in this field.
  out.modified = line.substr(s4 + kFieldSep.size());
  return true;
}

}  // namespace quelstor
