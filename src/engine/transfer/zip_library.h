// libzip, loaded the first time an archive is read or written rather than when the program starts:
// loading it pulls in the crypto library and costs about 1.5 ms at every start of `qel`, which is
// most of the time of a search that finds one name through its name index. Only export and import
// need it.
#pragma once

#include <zip.h>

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

// The library, loaded once (thread-safe); an error naming it when it or one of its functions cannot
// be found.
Result<const ZipLibrary*> LoadZipLibrary();

}  // namespace quelstor
