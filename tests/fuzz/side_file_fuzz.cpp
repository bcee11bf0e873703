// libFuzzer target: the side files beside an index pair (content hashes, stored previews). Whatever the
// bytes, a file that is accepted has its entries inside it, by rising ordinal below its record count,
// each found again by its ordinal; a blob is handed out only when its check holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "indexing/content_hashes.h"
#include "indexing/side_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quelstor;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::string_view kind : {kHashFileKind, std::string_view("previews")}) {
    SideFileReader reader;
    if (!reader.Parse(input, kind, nullptr)) {
      if (reader.entry_count() != 0 || reader.Find(0)) std::abort();
      continue;
    }
    const char* begin = input.data();
    const char* end = begin + input.size();
    int64_t last = -1;
    for (size_t i = 0; i < reader.entry_count(); ++i) {
      const uint32_t ordinal = reader.OrdinalAt(i);
      if (static_cast<int64_t>(ordinal) <= last || ordinal >= reader.record_count()) std::abort();
      last = ordinal;
      const auto blob = reader.BlobAt(i);
      const auto found = reader.Find(ordinal);
      if (blob.has_value() != found.has_value()) std::abort();
      if (!blob) continue;
      if (blob->data() < begin || blob->data() + blob->size() > end || found->data() != blob->data())
        std::abort();
      if (auto entry = ParseHashBlob(*blob)) {
        if (HashBlob(*entry) != *blob) std::abort();  // what is understood is written back the same
      }
    }
    if (reader.OrdinalAt(reader.entry_count()) != UINT32_MAX) std::abort();
    // The fingerprint it states is the only pair it belongs to.
    PairFingerprint other = reader.fingerprint();
    other.item_hash ^= 1;
    SideFileReader again;
    if (!again.Parse(input, kind, &reader.fingerprint()) || again.Parse(input, kind, &other)) std::abort();
  }
  return 0;
}
