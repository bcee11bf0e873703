/*
 * Splits item lines into views of the caller's text, which must outlive the record, and checks
 * numbers against the writer's exact form.
 */
#include "format/index_format.h"

namespace quelstor {

bool ParseItemLine(std::string_view line, ItemRecord& out) {
  ItemHead head;
  if (!SplitItemHead(line, head)) return false;
  // The name is a view into line, so pointer distance locates the type letter without searching
  // again.
  const size_t type_pos =
      static_cast<size_t>(head.name.data() - line.data()) + head.name.size() + kFieldSep.size();
  if (line.size() < type_pos + 1 + kFieldSep.size() ||
      line.substr(type_pos + 1, kFieldSep.size()) != kFieldSep)
    return false;
  const size_t size_pos = type_pos + 1 + kFieldSep.size();
  const size_t s4 = line.find(kFieldSep, size_pos);
  if (s4 == std::string_view::npos) return false;
  out.folder_number = head.folder_number;
  out.name = head.name;
  out.type = line[type_pos];
  out.size = line.substr(size_pos, s4 - size_pos);
  out.modified = line.substr(s4 + kFieldSep.size());
  return true;
}

bool IsWrittenNumber(std::string_view text, int64_t number) {
  // The writer's form here has no sign; for 7, "7" matches and "007" does not.
  if (number < 0) return false;
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, number);
  return text == std::string_view(digits, static_cast<size_t>(r.ptr - digits));
}

}  // namespace quelstor
