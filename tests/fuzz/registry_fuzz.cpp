// Databases.ini as any bytes: parsing must not fault, and what it loads must survive a save and a
// second load unchanged (the registry is rewritten whole after every change).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/display_format.h"
#include "core/registry.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const quelstor::UiText texts;
  static const quelstor::TableWords words(texts);
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  quelstor::RegistryLoad first = quelstor::ParseDataBases(content, words);
  const std::string saved = quelstor::SerializeDataBases(first.rows);
  quelstor::RegistryLoad second = quelstor::ParseDataBases(saved, words);
  if (quelstor::SerializeDataBases(second.rows) != saved) std::abort();
  return 0;
}
