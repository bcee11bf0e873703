// What a picture's EXIF block says that a preview needs: how the camera held it (the orientation, 1 to 8
// as EXIF numbers them) and where the small JPEG it embedded lies. The block is outside bytes: every
// offset and count is checked against its length, IFD entries are read at most once per directory, and
// the reader never follows more than the two directories it needs, so any input ends in time linear in
// its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quelstor {

struct ExifFacts {
  int orientation = 1;        // 1 (as stored) when absent or out of range
  size_t thumbnail_at = 0;    // offset of the embedded JPEG inside the TIFF block
  size_t thumbnail_size = 0;  // 0: none, or not inside the block
};

// `tiff` is the TIFF structure of an APP1 segment, that is the bytes after its "Exif\0\0" prefix.
ExifFacts ReadExif(std::string_view tiff);

// The TIFF block of the first APP1 "Exif" segment among the JPEG markers at the start of `jpeg` (the
// bytes of a file's beginning; the segment must lie whole inside them), or an empty view when there
// is none before the image data starts.
std::string_view FindExifBlock(std::string_view jpeg);

}  // namespace quelstor
