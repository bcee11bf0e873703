// Writes camera-size JPEGs for bench_previews.sh: `count` files of 4000 x 3000 into FOLDER, the first
// `with_thumb` of them with an EXIF block holding a 160 x 120 thumbnail (as cameras write it), the
// others without. Encoding a 12-megapixel picture takes a while, so only `distinct` pictures are
// drawn (smooth colour fields, edges and grain from a fixed seed, roughly what a photo compresses
// like); each file is one of them with a comment segment naming the file, so that no two files are
// the same bytes.
//
// usage: make_pictures FOLDER COUNT WITH_THUMB [DISTINCT]
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Encode(const std::vector<uint8_t>& rgb, int w, int h, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buf, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data() + size_t(info.next_scanline) * w * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buf), size);
  free(buf);
  return out;
}

std::vector<uint8_t> Draw(int w, int h, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  // Smooth colour fields: a few plane waves, each sin(a(x) + b(y)) taken apart as
  // sin a cos b + cos a sin b so that a pixel costs multiplications, not sines.
  constexpr int kWaves = 6;
  std::vector<std::vector<float>> sx(kWaves), cx(kWaves);
  std::vector<double> fy(kWaves), amp(kWaves * 3);
  for (int k = 0; k < kWaves; ++k) {
    const double fx = u(rng) * 6 / w * 6.2832, phase = u(rng) * 6.2832;
    fy[size_t(k)] = u(rng) * 6 / h * 6.2832;
    for (int c = 0; c < 3; ++c) amp[size_t(k) * 3 + c] = u(rng) * 60;
    sx[size_t(k)].resize(size_t(w));
    cx[size_t(k)].resize(size_t(w));
    for (int x = 0; x < w; ++x) {
      sx[size_t(k)][size_t(x)] = float(std::sin(fx * x + phase));
      cx[size_t(k)][size_t(x)] = float(std::cos(fx * x + phase));
    }
  }
  double base[3] = {60 + u(rng) * 130, 60 + u(rng) * 130, 60 + u(rng) * 130};
  // A few hard-edged discs: the edges a photo has.
  struct Disc {
    double x, y, r;
    int c[3];
  };
  std::vector<Disc> discs(12);
  for (auto& d : discs)
    d = {
        u(rng) * w, u(rng) * h, 80 + u(rng) * 600, {int(u(rng) * 255), int(u(rng) * 255), int(u(rng) * 255)}};
  uint32_t noise = rng();
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  std::vector<const int*> cover(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    float cy[kWaves], sy[kWaves];
    for (int k = 0; k < kWaves; ++k)
      cy[k] = float(std::cos(fy[size_t(k)] * y)), sy[k] = float(std::sin(fy[size_t(k)] * y));
    std::fill(cover.begin(), cover.end(), nullptr);
    for (auto& d : discs) {
      const double dy = y - d.y;
      if (dy * dy >= d.r * d.r) continue;
      const double half = std::sqrt(d.r * d.r - dy * dy);
      for (int x = std::max(0, int(d.x - half)); x < std::min(w, int(d.x + half)); ++x)
        cover[size_t(x)] = d.c;
    }
    uint8_t* out = rgb.data() + size_t(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const double g = double(int(noise >> 24) - 128) / 12;  // grain
      for (int c = 0; c < 3; ++c) {
        double v = base[c];
        for (int k = 0; k < kWaves; ++k)
          v += amp[size_t(k) * 3 + c] * (sx[size_t(k)][size_t(x)] * cy[k] + cx[size_t(k)][size_t(x)] * sy[k]);
        if (cover[size_t(x)]) v = cover[size_t(x)][c] * 0.7 + v * 0.3;
        v += g;
        out[size_t(x) * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return rgb;
}

std::vector<uint8_t> Shrink(const std::vector<uint8_t>& rgb, int w, int h, int tw, int th) {
  std::vector<uint8_t> out(size_t(tw) * th * 3);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      for (int c = 0; c < 3; ++c)
        out[(size_t(y) * tw + x) * 3 + c] = rgb[(size_t(y * h / th) * w + x * w / tw) * 3 + c];
  return out;
}

std::string Segment(unsigned char marker, const std::string& payload) {
  std::string s = {char(0xFF), char(marker), char((payload.size() + 2) >> 8),
                   char((payload.size() + 2) & 0xFF)};
  return s + payload;
}

std::string Exif(const std::string& thumb) {
  std::string t("II*\0", 4);
  auto u16 = [&](uint32_t v) { t.push_back(char(v & 0xFF)), t.push_back(char(v >> 8 & 0xFF)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(8);
  u16(1), u16(0x0112), u16(3), u32(1), u16(1), u16(0), u32(26);
  u16(2), u16(0x0201), u16(4), u32(1), u32(56), u16(0x0202), u16(4), u32(1), u32(uint32_t(thumb.size())),
      u32(0);
  return Segment(0xE1, std::string("Exif\0\0", 6) + t + thumb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_pictures FOLDER COUNT WITH_THUMB [DISTINCT]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int count = std::atoi(argv[2]), with_thumb = std::atoi(argv[3]);
  const int distinct = argc > 4 ? std::atoi(argv[4]) : 8;
  const int w = 4000, h = 3000;
  std::mt19937 rng(20261218);
  std::vector<std::string> plain, thumbs;
  for (int i = 0; i < distinct; ++i) {
    const auto rgb = Draw(w, h, rng);
    plain.push_back(Encode(rgb, w, h, 88));
    thumbs.push_back(Encode(Shrink(rgb, w, h, 160, 120), 160, 120, 75));
  }
  for (int i = 0; i < count; ++i) {
    const std::string& jpeg = plain[size_t(i % distinct)];
    char name[64];
    std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
    std::string bytes = jpeg.substr(0, 2);
    if (i < with_thumb) bytes += Exif(thumbs[size_t(i % distinct)]);
    bytes += Segment(0xFE, name) + jpeg.substr(2);
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::perror(name);
      return 1;
    }
  }
  return 0;
}
