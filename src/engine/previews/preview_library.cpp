/*
 * Turns files into previews, and stored JPEG previews into PNG, through a table of function
 * pointers fetched from a module loaded at run time. LoadPreviewMaker resolves the module once,
 * and PreviewToPng goes through it, while MakeFilePreview works with whatever table its caller
 * passes. Buffers from the module are copied into strings and freed here.
 */
#include "previews/preview_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/app_folders.h"
#include "transfer/zip_library.h"

namespace quelstor {

Result<const PreviewMakerTable*> LoadPreviewMakerFrom(const std::string& path) {
  struct stat st {};
  // Checked before dlopen so that an absent module gets its own message instead of the loader's.
  if (stat(path.c_str(), &st) != 0) return Error{"cannot make previews: the module " + path + " is missing"};
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Error{std::string("cannot make previews: ") + dlerror()};
  auto entry = reinterpret_cast<PreviewModuleEntry>(dlsym(handle, kPreviewModuleEntry));
  // The module sees the table size this program was built with; a missing entry symbol and a null
  // table end in the same error.
  const PreviewMakerTable* table = entry ? entry(sizeof(PreviewMakerTable)) : nullptr;
  if (!table) {
    dlclose(handle);
    return Error{"cannot make previews: the module " + path + " belongs to another build of Quelstor"};
  }
  return table;  // stays loaded for the life of the process
}

Result<const PreviewMakerTable*> LoadPreviewMaker() {
  // Initialised once, even with several threads calling. A failure is kept as well, so a module
  // added later is not seen until the process restarts.
  static const Result<const PreviewMakerTable*> loaded =
      LoadPreviewMakerFrom(WithTrailingDelim(ZipModuleFolder()) + QUELSTOR_PREVIEWS_MODULE_FILE);
  return loaded;
}

FilePreview MakeFilePreview(const PreviewMakerTable& maker, const std::string& path, int flags) {
  FilePreview out;
  unsigned char* jpeg = nullptr;
  size_t size = 0;
  const int state = maker.make(path.c_str(), flags, &jpeg, &size, &out.width, &out.height);
  out.state = static_cast<PreviewState>(state);
  if (jpeg) {
    out.jpeg.assign(reinterpret_cast<const char*>(jpeg), size);
    std::free(jpeg);
  }
  return out;
}

Result<std::string> PreviewToPng(std::string_view jpeg) {
  auto maker = LoadPreviewMaker();
  if (!maker) return maker.error();
  unsigned char* png = nullptr;
  size_t size = 0;
  if (!(*maker)->jpeg_to_png(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), &png, &size))
    return Error{"the stored preview is damaged"};
  std::string out(reinterpret_cast<const char*>(png), size);
  std::free(png);
  return out;
}

}  // namespace quelstor
