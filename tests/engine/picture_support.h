// Small pictures made in a test: quadrants of four colours (so an orientation shows in the corners),
// JPEGs with an EXIF block (orientation, embedded thumbnail), and the other kinds a preview reads.
#pragma once

#include <gif_lib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "previews/maker/picture.h"
#include "previews/maker/preview_maker.h"

namespace quelstor::testing {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// Top-left red, top-right green, bottom-left blue, bottom-right white.
inline RgbImage Quadrants(int w, int h) {
  RgbImage img;
  img.width = w;
  img.height = h;
  img.rgb.resize(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool right = x >= w / 2, bottom = y >= h / 2;
      const Rgb c = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
      uint8_t* p = img.Row(y) + size_t(x) * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  return img;
}

inline RgbImage Solid(int w, int h, Rgb c) {
  RgbImage img;
  img.width = w;
  img.height = h;
  img.rgb.resize(size_t(w) * h * 3);
  for (size_t i = 0; i < img.rgb.size(); i += 3) img.rgb[i] = c.r, img.rgb[i + 1] = c.g, img.rgb[i + 2] = c.b;
  return img;
}

inline Rgb PixelAt(const RgbImage& img, int x, int y) {
  const uint8_t* p = img.Row(y) + size_t(x) * 3;
  return {p[0], p[1], p[2]};
}

// Within `tolerance` on each channel (JPEG is lossy).
inline bool Near(Rgb a, Rgb b, int tolerance = 40) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The colour a few pixels in from each corner: top-left, top-right, bottom-left, bottom-right.
inline std::vector<Rgb> Corners(const RgbImage& img) {
  const int in = std::max(1, std::min(img.width, img.height) / 8);
  return {PixelAt(img, in, in), PixelAt(img, img.width - 1 - in, in), PixelAt(img, in, img.height - 1 - in),
          PixelAt(img, img.width - 1 - in, img.height - 1 - in)};
}

// An APP1 "Exif" segment holding IFD0 (orientation, when 1..8 or any other nonzero value) and, when
// `thumbnail` is not empty, IFD1 pointing at it.
inline std::string ExifSegment(int orientation, const std::string& thumbnail) {
  std::string t("II*\0", 4);
  auto u16 = [&](uint32_t v) { t.push_back(char(v & 0xFF)), t.push_back(char(v >> 8 & 0xFF)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(8);
  u16(1);  // IFD0: one entry
  u16(0x0112), u16(3), u32(1), u16(uint32_t(orientation)), u16(0);
  u32(thumbnail.empty() ? 0 : 26);  // next IFD
  if (!thumbnail.empty()) {
    u16(2);  // IFD1: offset and length of the thumbnail
    u16(0x0201), u16(4), u32(1), u32(56);
    u16(0x0202), u16(4), u32(1), u32(uint32_t(thumbnail.size()));
    u32(0);
    t += thumbnail;
  }
  const std::string payload = std::string("Exif\0\0", 6) + t;
  std::string seg = "\xFF\xE1";
  seg.push_back(char((payload.size() + 2) >> 8));
  seg.push_back(char((payload.size() + 2) & 0xFF));
  return seg + payload;
}

// A JPEG of `img` with an EXIF segment right after its start marker.
inline std::string JpegWithExif(const RgbImage& img, int orientation, const std::string& thumbnail = {},
                                int quality = 90) {
  const std::string plain = EncodeJpeg(img, quality);
  return plain.substr(0, 2) + ExifSegment(orientation, thumbnail) + plain.substr(2);
}

// Pixels with alpha: left half opaque red, right half red at alpha 0 (fully transparent).
inline std::string PngWithAlpha(int w, int h) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = rgba.data() + (size_t(y) * w + x) * 4;
      p[0] = 255, p[1] = 0, p[2] = 0, p[3] = x < w / 2 ? 255 : 0;
    }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(w);
  png.height = png_uint_32(h);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

inline std::string WebpOf(const RgbImage& img) {
  uint8_t* out = nullptr;
  const size_t n = WebPEncodeLosslessRGB(img.rgb.data(), img.width, img.height, img.width * 3, &out);
  std::string bytes(reinterpret_cast<const char*>(out), n);
  WebPFree(out);
  return bytes;
}

// A HEIF (HEVC) picture of `img` encoded by libheif at high quality; empty when this libheif has no
// HEVC encoder.
inline std::string HeifOf(const RgbImage& img) {
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  std::string bytes;
  if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
      heif_image_create(img.width, img.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
              .code == heif_error_Ok &&
      heif_image_add_plane(image, heif_channel_interleaved, img.width, img.height, 8).code == heif_error_Ok) {
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < img.height; ++y)
      std::copy_n(img.rgb.data() + size_t(y) * size_t(img.width) * 3, size_t(img.width) * 3,
                  plane + size_t(y) * size_t(stride));
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* out) {
      static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
      return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    if (heif_context_encode_image(ctx, image, encoder, nullptr, nullptr).code != heif_error_Ok ||
        heif_context_write(ctx, &writer, &bytes).code != heif_error_Ok)
      bytes.clear();
  }
  if (image) heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(ctx);
  return bytes;
}

// A GIF of four colours (the quadrants' palette) written by giflib into `path`.
inline bool WriteGif(const std::string& path, const RgbImage& img) {
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!gif) return false;
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  bool ok = EGifPutScreenDesc(gif, img.width, img.height, 2, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, img.width, img.height, false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> line(size_t(img.width));
  for (int y = 0; ok && y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const Rgb c = PixelAt(img, x, y);
      line[size_t(x)] = c == kRed ? 0 : c == kGreen ? 1 : c == kBlue ? 2 : 3;
    }
    ok = EGifPutLine(gif, line.data(), img.width) != GIF_ERROR;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &err) != GIF_ERROR && ok;
}

inline bool WriteTiff(const std::string& path, const RgbImage& img, int orientation = 1) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(img.height));
  bool ok = true;
  for (int y = 0; y < img.height && ok; ++y)
    ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(img.Row(y)), uint32_t(y), 0) >= 0;
  TIFFClose(tif);
  return ok;
}

}  // namespace quelstor::testing
