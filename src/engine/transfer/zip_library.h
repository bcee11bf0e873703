// libzip, reached through quelstor_zip, a small module of this program that links it (so that
// packaging tools and ldd see the dependency) and that the engine loads the first time an archive is
// read or written rather than when the program starts: libzip pulls in the crypto library and
// loading it costs about 1.5 ms at every start of `qel`, which is most of the time of a search that
// finds one name through its name index. Only export and import need it.
#pragma once

#include <zip.h>

#include <cstddef>
#include <string>

#include "core/result.h"

namespace quelstor {

// The libzip functions the archive code uses, by their libzip names.
struct ZipLibrary {
  decltype(&::zip_open) open;
  decltype(&::zip_close) close;
  decltype(&::zip_discard) discard;
  decltype(&::zip_get_error) get_error;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_error_init_with_code) error_init_with_code;
  decltype(&::zip_error_fini) error_fini;
  decltype(&::zip_source_file) source_file;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_file_add) file_add;
  decltype(&::zip_set_file_compression) set_file_compression;
  decltype(&::zip_get_num_entries) get_num_entries;
  decltype(&::zip_stat_init) stat_init;
  decltype(&::zip_stat_index) stat_index;
  decltype(&::zip_file_get_external_attributes) file_get_external_attributes;
  decltype(&::zip_fopen_index) fopen_index;
  decltype(&::zip_fread) fread;
  decltype(&::zip_fclose) fclose;
  decltype(&::zip_file_get_error) file_get_error;
};

// The module's one exported function: given sizeof(ZipLibrary) as the caller knows it, the table of
// the module's libzip, or null when the module was built with another table. The version in the name
// changes with the table's members, so a module left over from another build is refused, not misread.
inline constexpr char kZipModuleEntry[] = "quelstor_zip_library_v1";
using ZipModuleEntry = const ZipLibrary* (*)(std::size_t table_size);

// The folder the programs load the module from: a path relative to the executable's own folder that
// the build tree and an install share (lib/quelstor beside bin/).
std::string ZipModuleFolder();

// The module's path inside `folder`.
std::string ZipModulePath(const std::string& folder);

// The module at ZipModulePath(folder), loaded (not cached). An error names the module when it is
// missing or from another build, and names the library the loader could not find when libzip (or one
// of its own libraries) is missing.
Result<const ZipLibrary*> LoadZipLibraryFrom(const std::string& folder);

// The module of ZipModuleFolder(), loaded once (thread-safe).
Result<const ZipLibrary*> LoadZipLibrary();

}  // namespace quelstor
