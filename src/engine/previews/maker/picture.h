// Pixels of a picture on their way to a preview: 8-bit RGB rows, a scaler that averages whole source
// rows into a small target as a decoder hands them over (so a large picture never needs its full size
// in memory), and the eight EXIF orientations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelstor {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3, rows top to bottom
  uint8_t* Row(int y) { return rgb.data() + size_t(y) * size_t(width) * 3; }
  const uint8_t* Row(int y) const { return rgb.data() + size_t(y) * size_t(width) * 3; }
  bool empty() const { return width <= 0 || height <= 0; }
};

// The size that fits `width` x `height` into `longest` on its long side, keeping the proportions; a
// picture already small enough keeps its size. Never below 1 x 1.
void FitInside(int width, int height, int longest, int& out_width, int& out_height);

// Averages the rows of a source picture into a target of at most `longest` pixels on its long side:
// each target pixel is the mean of the source pixels that fall into it (a box filter).
class BoxScaler {
 public:
  BoxScaler(int src_width, int src_height, int longest);
  // Source row `y` (rising from 0), `channels` bytes a pixel (3: RGB, 4: RGBA flattened onto white,
  // 1: grey).
  void AddRow(int y, const uint8_t* row, int channels);
  // The target; rows no source row reached (a picture cut short) are filled from the last one reached.
  RgbImage Finish();
  int rows_seen() const { return rows_seen_; }

 private:
  int sw_, sh_, tw_, th_;
  std::vector<uint32_t> sum_;    // tw_ * th_ * 3
  std::vector<uint32_t> count_;  // tw_ * th_
  std::vector<int> column_;      // target column of each source column
  int rows_seen_ = 0;
};

// The picture as it should be seen, for an EXIF orientation 1 to 8 (any other value: unchanged).
RgbImage Oriented(const RgbImage& in, int orientation);

// An RGBA pixel's colour laid over white (a preview is a JPEG, which has no transparency).
inline uint8_t OverWhite(uint8_t c, uint8_t a) {
  return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

}  // namespace quelstor
