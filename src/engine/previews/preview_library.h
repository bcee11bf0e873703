// The picture decoders and the JPEG/PNG encoders, reached through quelstor_previews, a module of this
// program that links libjpeg-turbo, libpng, libwebp, giflib, libtiff and libheif (which pulls in its
// codecs). The engine loads it the first time a preview is made or converted, not when a program
// starts, so that `qel search` and every database without previews pay nothing for those libraries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"
#include "previews/preview_blob.h"

namespace quelstor {

// The flags of a preview: also run the desktop's thumbnailers (for files no decoder here reads).
inline constexpr int kPreviewWithThumbnailers = 1;

// The module's table. Buffers it hands out are malloc'ed: the caller releases them with free().
struct PreviewMakerTable {
  // The preview of the file at `path`: returns a PreviewState; for kMade and kPartial `*jpeg` and
  // `*jpeg_size` hold the JPEG and `*width`, `*height` its size.
  int (*make)(const char* path, int flags, unsigned char** jpeg, size_t* jpeg_size, int* width, int* height);
  // A stored preview (JPEG) as PNG: 1 and the PNG in `*png` on success, 0 otherwise.
  int (*jpeg_to_png)(const unsigned char* jpeg, size_t jpeg_size, unsigned char** png, size_t* png_size);
  // 1 when a file of this name may give a preview with these flags (a picture's extension, or a kind
  // a thumbnailer handles).
  int (*wants)(const char* name, int flags);
};

inline constexpr char kPreviewModuleEntry[] = "quelstor_previews_v2";
using PreviewModuleEntry = const PreviewMakerTable* (*)(std::size_t table_size);

// The module of the program's module folder (beside the ZIP module), loaded once (thread-safe).
Result<const PreviewMakerTable*> LoadPreviewMaker();
Result<const PreviewMakerTable*> LoadPreviewMakerFrom(const std::string& module_path);

// The preview of one file through the module, as the module made it.
struct FilePreview {
  PreviewState state = PreviewState::kUnreadable;
  std::string jpeg;
  int width = 0;
  int height = 0;
};
FilePreview MakeFilePreview(const PreviewMakerTable& maker, const std::string& path, int flags = 0);

// A stored preview as PNG bytes; an error when the module is missing or the JPEG is damaged.
Result<std::string> PreviewToPng(std::string_view jpeg);

}  // namespace quelstor
