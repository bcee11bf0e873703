/*
 * Locates the TIFF block inside a JPEG's Exif segment and reads from such a block the orientation
 * and the range of the embedded thumbnail. The view FindExifBlock returns is what ReadExif takes,
 * and an empty one simply yields the default facts, so the two chain without a test between them.
 * TiffBytes reads numbers in the block's byte order but checks no bounds itself. ReadExif
 * therefore asks Has about a whole directory before it touches any entry in it.
 */
#include "previews/maker/exif_reader.h"

namespace quelstor {

namespace {

class TiffBytes {
 public:
  TiffBytes(std::string_view b, bool little) : b_(b), little_(little) {}
  // Written as a subtraction so that a huge offset plus length can't wrap around; testing at first
  // keeps the subtraction from going below zero.
  bool Has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint16_t U16(size_t at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(b_.data() + at);
    return little_ ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
  }
  uint32_t U32(size_t at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(b_.data() + at);
    return little_ ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                   : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  }
  // The value of a SHORT or LONG entry of count 1 (stored in the entry itself).
  bool Number(size_t entry, uint32_t& out) const {
    const uint16_t type = U16(entry + 2);
    if (U32(entry + 4) != 1) return false;
    if (type == 3) {
      // A SHORT fills the first two of the four value bytes in both byte orders. Read as a LONG, a
      // big-endian 6 would come out as 6 << 16.
      out = U16(entry + 8);
      return true;
    }
    if (type == 4) {
      out = U32(entry + 8);
      return true;
    }
    return false;
  }

 private:
  std::string_view b_;
  bool little_;
};

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kThumbnailOffsetTag = 0x0201;
constexpr uint16_t kThumbnailLengthTag = 0x0202;

}  // namespace

ExifFacts ReadExif(std::string_view tiff) {
  ExifFacts facts;
  if (tiff.size() < 8) return facts;
  bool little;
  if (tiff.substr(0, 4) == std::string_view("II*\0", 4))
    little = true;
  else if (tiff.substr(0, 4) == std::string_view("MM\0*", 4))
    little = false;
  else
    return facts;
  TiffBytes t(tiff, little);
  size_t ifd = t.U32(4);
  uint32_t thumb_at = 0, thumb_len = 0;
  for (int dir = 0; dir < 2; ++dir) {  // IFD0 (the picture), IFD1 (its thumbnail)
    if (ifd < 8 || !t.Has(ifd, 2)) break;
    const size_t count = t.U16(ifd);
    // One check covers the 12-byte entries and the 4-byte offset of the next directory, so the
    // reads below need none.
    if (!t.Has(ifd + 2, count * 12 + 4)) break;
    for (size_t i = 0; i < count; ++i) {
      const size_t e = ifd + 2 + i * 12;
      uint32_t v;
      if (!t.Number(e, v)) continue;
      const uint16_t tag = t.U16(e);
      if (dir == 0 && tag == kOrientationTag && v >= 1 && v <= 8) facts.orientation = static_cast<int>(v);
      if (dir == 1 && tag == kThumbnailOffsetTag) thumb_at = v;
      if (dir == 1 && tag == kThumbnailLengthTag) thumb_len = v;
    }
    const size_t next = t.U32(ifd + 2 + count * 12);
    // The last directory's offset of 0 ends the walk here too.
    if (next <= ifd) break;  // directories only move forward: no loops
    ifd = next;
  }
  if (thumb_len > 0 && t.Has(thumb_at, thumb_len)) {
    facts.thumbnail_at = thumb_at;
    facts.thumbnail_size = thumb_len;
  }
  return facts;
}

std::string_view FindExifBlock(std::string_view jpeg) {
  const auto* p = reinterpret_cast<const unsigned char*>(jpeg.data());
  const size_t n = jpeg.size();
  if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return {};
  size_t at = 2;
  while (at + 4 <= n) {
    if (p[at] != 0xFF) return {};
    const unsigned char marker = p[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return {};  // image data or the end: no EXIF before it
    const size_t len = size_t(p[at + 2]) << 8 | p[at + 3];
    // The length counts its own two bytes but not the marker, so the segment ends at at + 2 + len.
    if (len < 2 || at + 2 + len > n) return {};
    if (marker == 0xE1 && len >= 8 && jpeg.substr(at + 4, 6) == std::string_view("Exif\0\0", 6))
      return jpeg.substr(at + 10, len - 8);
    at += 2 + len;
  }
  return {};
}

}  // namespace quelstor
