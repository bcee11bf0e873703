#include "transfer/zip_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/app_folders.h"

namespace quelstor {

std::string ZipModuleFolder() {
  return std::filesystem::path(ExecutableFolder() + QUELSTOR_ZIP_MODULE_DIR).lexically_normal().string();
}

std::string ZipModulePath(const std::string& folder) {
  return WithTrailingDelim(folder) + QUELSTOR_ZIP_MODULE_FILE;
}

Result<const ZipLibrary*> LoadZipLibraryFrom(const std::string& folder) {
  const std::string path = ZipModulePath(folder);
  // dlopen's own text for a missing file repeats the path and says nothing of what the file is for.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return Error{"cannot load the ZIP library: the module " + path + " is missing"};
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The loader's text names what it could not find: "libzip.so.N: cannot open shared object file".
  if (!handle) return Error{std::string("cannot load the ZIP library: ") + dlerror()};
  auto entry = reinterpret_cast<ZipModuleEntry>(dlsym(handle, kZipModuleEntry));
  const ZipLibrary* lib = entry ? entry(sizeof(ZipLibrary)) : nullptr;
  if (!lib) {
    dlclose(handle);
    return Error{"cannot load the ZIP library: the module " + path + " belongs to another build of Quelstor"};
  }
  return lib;  // the module stays loaded for the life of the process
}

Result<const ZipLibrary*> LoadZipLibrary() {
  static const Result<const ZipLibrary*> loaded = LoadZipLibraryFrom(ZipModuleFolder());
  return loaded;
}

}  // namespace quelstor
