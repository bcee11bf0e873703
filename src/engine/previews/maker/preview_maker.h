// Makes the preview of one picture file: at most kPreviewLongest pixels on its long side, turned as
// the camera recorded it, as a small JPEG (no transparency: a picture with alpha is laid over white).
//
// A JPEG uses the thumbnail the camera embedded in its EXIF block when that is at least
// kMinEmbeddedLongest pixels on its long side (then only the file's first kJpegHeadBytes are read),
// else a decode at 1/2 to 1/8 of its size. The other kinds are decoded whole (picture_decoders.h).
// A picture cut short gives its top part (state kPartial); anything else that fails gives no pixels
// and says why.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "previews/maker/picture.h"
#include "previews/preview_blob.h"

namespace quelstor {

inline constexpr int kMinEmbeddedLongest = 160;
inline constexpr size_t kJpegHeadBytes = 256 * 1024;
// Files larger than this are not read for a preview.
inline constexpr int64_t kMaxPictureFileBytes = 512LL * 1024 * 1024;
// Chosen so that photographs average well under 12 KB at 256 x 192 (bench/bench_previews.sh).
inline constexpr int kPreviewQuality = 72;

struct MadePreview {
  PreviewState state = PreviewState::kNotPicture;
  std::string jpeg;
  int width = 0;
  int height = 0;
  bool from_embedded = false;  // the camera's own thumbnail was used
};

MadePreview MakePreviewOfBytes(std::string_view bytes, int longest = kPreviewLongest);
MadePreview MakePreviewOfFile(const std::string& path, int longest = kPreviewLongest);

// The encoder and the converter qel preview uses (JPEG in, PNG out).
std::string EncodeJpeg(const RgbImage& image, int quality);
std::string EncodePng(const RgbImage& image);
std::optional<RgbImage> DecodeJpegWhole(std::string_view jpeg);

}  // namespace quelstor
