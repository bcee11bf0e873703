/*
 * Reduces a picture to preview size and turns it upright. FitInside settles the target size, and
 * BoxScaler adds each source row into per-pixel sums and counts that Finish divides into means. A
 * target is never larger than its source, so a complete source reaches every target pixel.
 * Oriented works on a finished image and builds a new one.
 */
#include "previews/maker/picture.h"

#include <algorithm>

namespace quelstor {

void FitInside(int width, int height, int longest, int& out_width, int& out_height) {
  out_width = std::max(width, 1);
  out_height = std::max(height, 1);
  if (out_width <= longest && out_height <= longest) return;
  if (out_width >= out_height) {
    // Half the divisor is added to round to nearest, in 64 bits so the product can't overflow.
    // 1000 x 333 into 256 gives (85248 + 500) / 1000 = 85; 5000 x 3 would give 0, which max lifts
    // to 1.
    out_height = std::max(1, static_cast<int>((int64_t(out_height) * longest + out_width / 2) / out_width));
    out_width = longest;
  } else {
    out_width = std::max(1, static_cast<int>((int64_t(out_width) * longest + out_height / 2) / out_height));
    out_height = longest;
  }
}

BoxScaler::BoxScaler(int src_width, int src_height, int longest) : sw_(src_width), sh_(src_height) {
  FitInside(src_width, src_height, longest, tw_, th_);
  sum_.assign(size_t(tw_) * th_ * 3, 0);
  count_.assign(size_t(tw_) * th_, 0);
  column_.resize(size_t(std::max(sw_, 0)));
  // Five source columns onto two targets map to 0, 0, 0, 1, 1.
  for (int x = 0; x < sw_; ++x) column_[size_t(x)] = static_cast<int>(int64_t(x) * tw_ / sw_);
}

void BoxScaler::AddRow(int y, const uint8_t* row, int channels) {
  if (y < 0 || y >= sh_) return;
  // Lets a decoder that fails midway tell a partial picture from none.
  rows_seen_ = std::max(rows_seen_, y + 1);
  const int ty = static_cast<int>(int64_t(y) * th_ / sh_);
  uint32_t* sums = sum_.data() + size_t(ty) * tw_ * 3;
  uint32_t* counts = count_.data() + size_t(ty) * tw_;
  for (int x = 0; x < sw_; ++x, row += channels) {
    const int tx = column_[size_t(x)];
    uint8_t r, g, b;
    if (channels == 1) {
      r = g = b = row[0];
    } else if (channels == 4) {
      r = OverWhite(row[0], row[3]);
      g = OverWhite(row[1], row[3]);
      b = OverWhite(row[2], row[3]);
    } else {
      r = row[0], g = row[1], b = row[2];
    }
    sums[tx * 3] += r;
    sums[tx * 3 + 1] += g;
    sums[tx * 3 + 2] += b;
    ++counts[tx];
  }
}

RgbImage BoxScaler::Finish() {
  RgbImage out;
  out.width = tw_;
  out.height = th_;
  out.rgb.assign(size_t(tw_) * th_ * 3, 0);
  int last_filled = -1;
  for (int y = 0; y < th_; ++y) {
    const uint32_t* counts = count_.data() + size_t(y) * tw_;
    // AddRow fills a target row across its whole width, so the first count speaks for the row.
    const bool reached = counts[0] > 0;
    if (!reached) {
      if (last_filled >= 0) std::copy_n(out.Row(last_filled), size_t(tw_) * 3, out.Row(y));
      continue;
    }
    const uint32_t* sums = sum_.data() + size_t(y) * tw_ * 3;
    uint8_t* o = out.Row(y);
    for (int x = 0; x < tw_; ++x)
      for (int c = 0; c < 3; ++c)
        o[x * 3 + c] = counts[x] ? static_cast<uint8_t>((sums[x * 3 + c] + counts[x] / 2) / counts[x]) : 0;
    last_filled = y;
  }
  return out;
}

RgbImage Oriented(const RgbImage& in, int orientation) {
  if (orientation < 2 || orientation > 8 || in.empty()) return in;
  const int w = in.width, h = in.height;
  const bool turned = orientation >= 5;
  RgbImage out;
  out.width = turned ? h : w;
  out.height = turned ? w : h;
  out.rgb.resize(in.rgb.size());
  for (int dy = 0; dy < out.height; ++dy) {
    uint8_t* o = out.Row(dy);
    // Each target pixel looks up its source. With orientation 6 a 4 x 3 picture becomes 3 x 4, and
    // target (0, 0) takes source (0, 2): the bottom-left corner moves to the top left, a quarter
    // turn clockwise.
    for (int dx = 0; dx < out.width; ++dx, o += 3) {
      int sx, sy;
      switch (orientation) {
        case 2:
          sx = w - 1 - dx, sy = dy;
          break;
        case 3:
          sx = w - 1 - dx, sy = h - 1 - dy;
          break;
        case 4:
          sx = dx, sy = h - 1 - dy;
          break;
        case 5:
          sx = dy, sy = dx;
          break;
        case 6:
          sx = dy, sy = h - 1 - dx;
          break;
        case 7:
          sx = w - 1 - dy, sy = h - 1 - dx;
          break;
        default:
          sx = w - 1 - dy, sy = dx;
          break;  // 8
      }
      const uint8_t* s = in.Row(sy) + size_t(sx) * 3;
      o[0] = s[0], o[1] = s[1], o[2] = s[2];
    }
  }
  return out;
}

}  // namespace quelstor
