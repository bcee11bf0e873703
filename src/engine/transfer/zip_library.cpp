#include "transfer/zip_library.h"

#include <dlfcn.h>

#include <string>

namespace quelstor {

namespace {

Result<const ZipLibrary*> Load() {
  static ZipLibrary lib;
  void* handle = nullptr;
  std::string why;
  for (const char* name : {QUELSTOR_LIBZIP_SONAME, "libzip.so"}) {
    if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (why.empty()) why = dlerror();
  }
  if (!handle) return Error{"cannot load the ZIP library (" + why + ")"};
  const char* missing = nullptr;
  auto bind = [&](auto& slot, const char* symbol) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, symbol));
    if (!slot && !missing) missing = symbol;
  };
  bind(lib.open, "zip_open");
  bind(lib.close, "zip_close");
  bind(lib.discard, "zip_discard");
  bind(lib.get_error, "zip_get_error");
  bind(lib.error_strerror, "zip_error_strerror");
  bind(lib.error_init_with_code, "zip_error_init_with_code");
  bind(lib.error_fini, "zip_error_fini");
  bind(lib.source_file, "zip_source_file");
  bind(lib.source_free, "zip_source_free");
  bind(lib.file_add, "zip_file_add");
  bind(lib.set_file_compression, "zip_set_file_compression");
  bind(lib.get_num_entries, "zip_get_num_entries");
  bind(lib.stat_init, "zip_stat_init");
  bind(lib.stat_index, "zip_stat_index");
  bind(lib.file_get_external_attributes, "zip_file_get_external_attributes");
  bind(lib.fopen_index, "zip_fopen_index");
  bind(lib.fread, "zip_fread");
  bind(lib.fclose, "zip_fclose");
  bind(lib.file_get_error, "zip_file_get_error");
  if (missing) return Error{std::string("the ZIP library lacks ") + missing};
  return &lib;
}

}  // namespace

Result<const ZipLibrary*> LoadZipLibrary() {
  static const Result<const ZipLibrary*> loaded = Load();
  return loaded;
}

}  // namespace quelstor
