// Decoders of the picture formats a preview is made of, each reading a whole file held in memory and
// handing its rows to a BoxScaler, so that what is kept is never more than the target. The format is
// told by the file's first bytes, never by its name: a text file named ".jpg" is no picture.
//
// Every decoder refuses a picture whose header claims more pixels than it is allowed to decode, before
// any pixel is decoded: JPEG decodes at 1/2 to 1/8 of the size (libjpeg-turbo's scaled decode) and
// WebP straight to the target size, so they may take larger pictures than the formats decoded at full
// size (PNG, GIF, TIFF, HEIF), which need their whole size in memory.
#pragma once

#include <string_view>

#include "previews/maker/picture.h"

namespace quelstor {

enum class PictureKind { kNone, kJpeg, kPng, kGif, kWebp, kTiff, kHeif };

PictureKind SniffPicture(std::string_view head);

enum class DecodeOutcome {
  kDecoded,   // the whole picture
  kPartial,   // the picture was cut short: the rows up to the cut, the rest repeats the last one
  kTooLarge,  // refused before decoding: its header claims more pixels than the budget
  kDamaged,   // not decodable (or not this format at all)
};

inline constexpr int64_t kMaxScaledDecodePixels = 256LL * 1000 * 1000;  // JPEG, WebP
inline constexpr int64_t kMaxFullDecodePixels = 64LL * 1000 * 1000;     // PNG, GIF, TIFF, HEIF

struct DecodedPicture {
  DecodeOutcome outcome = DecodeOutcome::kDamaged;
  RgbImage image;        // at most `longest` on its long side, not yet oriented
  int orientation = 1;   // EXIF orientation still to apply (JPEG, TIFF); HEIF arrives turned already
  int source_width = 0;  // as the header says
  int source_height = 0;
};

// Decodes a picture of any kind SniffPicture knows, to at most `longest` pixels on the long side.
DecodedPicture DecodePicture(std::string_view bytes, int longest);

// JPEG only, from memory: what the embedded thumbnail and the scaled decode both use.
DecodedPicture DecodeJpeg(std::string_view bytes, int longest);

}  // namespace quelstor
