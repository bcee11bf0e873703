// libFuzzer target: the preview maker on any bytes (JPEG with its EXIF block and embedded thumbnail,
// PNG, GIF, WebP, TIFF, HEIF: the first bytes choose the decoder). Whatever the input, a preview that
// is made fits the long side and decodes again; nothing else is made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "previews/maker/preview_maker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quelstor;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const MadePreview made = MakePreviewOfBytes(input, 64);
  const bool has = made.state == PreviewState::kMade || made.state == PreviewState::kPartial;
  if (has != !made.jpeg.empty()) std::abort();
  if (!has) return 0;
  if (made.width < 1 || made.height < 1 || made.width > 64 || made.height > 64) std::abort();
  auto back = DecodeJpegWhole(made.jpeg);
  if (!back || back->width != made.width || back->height != made.height) std::abort();
  return 0;
}
