/*
 * Maps a grid column number to the matching text field of a row. One template serves both the
 * const and the mutable accessor, so their orders cannot drift apart; numbers outside 1 to 9 reach
 * ModifiedSeconds.
 */
#include "search/found_file.h"

namespace quelstor {

namespace {
template <class Row>
auto& FieldOf(Row& r, int c) {
  switch (c) {
    case 1:
      return r.Name;
    case 2:
      return r.Folder;
    case 3:
      return r.Extension;
    case 4:
      return r.SizeText;
    case 5:
      return r.ModifiedText;
    case 6:
      return r.Database;
    case 7:
      return r.SizeBytes;
    case 8:
      return r.ExtensionKey;
    case 9:
      return r.TypeFile;
    default:
      return r.ModifiedSeconds;
  }
}
}  // namespace

std::string& TFoundFile::Field(int c) {
  return FieldOf(*this, c);
}
const std::string& TFoundFile::Field(int c) const {
  return FieldOf(*this, c);
}

}  // namespace quelstor
