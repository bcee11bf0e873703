// The module quelstor_zip: the only part of Quelstor linked with libzip (transfer/zip_library.h says
// why). It hands the engine the libzip functions the archive code calls; the engine loads it with
// dlopen on the first export or import.
#include <cstddef>

#include "transfer/zip_library.h"

extern "C" __attribute__((visibility("default"))) const quelstor::ZipLibrary* quelstor_zip_library_v1(
    std::size_t table_size) {
  static const quelstor::ZipLibrary lib{
      .open = &::zip_open,
      .close = &::zip_close,
      .discard = &::zip_discard,
      .get_error = &::zip_get_error,
      .error_strerror = &::zip_error_strerror,
      .error_init_with_code = &::zip_error_init_with_code,
      .error_fini = &::zip_error_fini,
      .source_file = &::zip_source_file,
      .source_free = &::zip_source_free,
      .file_add = &::zip_file_add,
      .set_file_compression = &::zip_set_file_compression,
      .get_num_entries = &::zip_get_num_entries,
      .stat_init = &::zip_stat_init,
      .stat_index = &::zip_stat_index,
      .file_get_external_attributes = &::zip_file_get_external_attributes,
      .fopen_index = &::zip_fopen_index,
      .fread = &::zip_fread,
      .fclose = &::zip_fclose,
      .file_get_error = &::zip_file_get_error,
  };
  return table_size == sizeof lib ? &lib : nullptr;
}
