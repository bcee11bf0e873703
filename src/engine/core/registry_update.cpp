#include "core/registry_update.h"

#include <utility>

namespace quelstor {

Result<RegistryLoad> UpdateDataBases(const std::string& databases_folder, const UiText& texts,
                                     const DisplayFormat& fmt, const RegistryChange& change) {
  Result<RegistryLoad> load = ReadDataBases(databases_folder, texts, fmt);
  if (!load) return load.error();
  if (Status failed = change(load->rows)) return *failed;
  if (Status failed = WriteDataBases(databases_folder, load->rows)) return *failed;
  load->search_rows = BuildSearchRows(load->rows);
  return load;
}

}  // namespace quelstor
