// The module's one exported function (preview_library.h): the table of the preview maker.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "previews/maker/preview_maker.h"
#include "previews/maker/thumbnailers.h"
#include "previews/preview_library.h"

namespace {

// One byte is asked for when there is nothing to copy, as malloc(0) may return null and the
// callers take null for a failure.
unsigned char* Copy(const std::string& bytes) {
  auto* out = static_cast<unsigned char*>(std::malloc(bytes.size() ? bytes.size() : 1));
  if (out) std::memcpy(out, bytes.data(), bytes.size());
  return out;
}

// The desktop's thumbnailers, read once, the first time they are allowed.
const quelstor::Thumbnailers& DesktopThumbnailers() {
  // The object is never deleted, so references and entry pointers stay valid until the process
  // ends. Should Load throw, call_once does not count it as done and the next call tries again.
  static std::once_flag once;
  static quelstor::Thumbnailers* loaded = nullptr;
  std::call_once(once, [] { loaded = new quelstor::Thumbnailers(quelstor::Thumbnailers::Load()); });
  return *loaded;
}

// The extension and then the flag are tested first, so the desktop's entries are not read unless
// they are both allowed and needed.
int Wants(const char* name, int flags) {
  if (quelstor::HasPictureExtension(name)) return 1;
  return (flags & quelstor::kPreviewWithThumbnailers) && DesktopThumbnailers().For(name) ? 1 : 0;
}

int Make(const char* path, int flags, unsigned char** jpeg, size_t* jpeg_size, int* width, int* height) {
  *jpeg = nullptr;
  *jpeg_size = 0;
  // No exception may leave through the function table, whose callers see only plain return values.
  try {
    const quelstor::ThumbnailerEntry* thumbnailer = nullptr;
    // Names with a picture extension stay with the built-in decoders even when thumbnailers are
    // allowed. With no matching entry the file also goes to MakePreviewOfFile, which judges it by
    // content.
    if ((flags & quelstor::kPreviewWithThumbnailers) && !quelstor::HasPictureExtension(path))
      thumbnailer = DesktopThumbnailers().For(path);
    quelstor::MadePreview made =
        thumbnailer ? DesktopThumbnailers().Make(*thumbnailer, path) : quelstor::MakePreviewOfFile(path);
    if (!made.jpeg.empty()) {
      *jpeg = Copy(made.jpeg);
      if (!*jpeg) return static_cast<int>(quelstor::PreviewState::kUnreadable);
      *jpeg_size = made.jpeg.size();
    }
    *width = made.width;
    *height = made.height;
    return static_cast<int>(made.state);
  } catch (...) {  // out of memory: tried again at the next run
    return static_cast<int>(quelstor::PreviewState::kUnreadable);
  }
}

// Returns 1 with a malloc'd PNG, or 0 with `png` null and the size 0.
int JpegToPng(const unsigned char* jpeg, size_t jpeg_size, unsigned char** png, size_t* png_size) {
  *png = nullptr;
  *png_size = 0;
  try {
    auto image = quelstor::DecodeJpegWhole(std::string_view(reinterpret_cast<const char*>(jpeg), jpeg_size));
    if (!image) return 0;
    const std::string bytes = quelstor::EncodePng(*image);
    if (bytes.empty()) return 0;
    *png = Copy(bytes);
    if (!*png) return 0;
    *png_size = bytes.size();
    return 1;
  } catch (...) {
    return 0;
  }
}

const quelstor::PreviewMakerTable kTable{&Make, &JpegToPng, &Wants};

}  // namespace

extern "C" __attribute__((visibility("default"))) const quelstor::PreviewMakerTable* quelstor_previews_v2(
    std::size_t table_size) {
  // The caller passes the size of the table it was built with; a different size means a different
  // layout, and null keeps it from calling through the wrong slots.
  return table_size == sizeof(quelstor::PreviewMakerTable) ? &kTable : nullptr;
}
