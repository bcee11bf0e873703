// libFuzzer target: the EXIF reader behind a JPEG's orientation and embedded thumbnail, and the
// stored preview record (previews/preview_blob.h). Whatever the bytes, what is found lies inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "previews/maker/exif_reader.h"
#include "previews/preview_blob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quelstor;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::string_view tiff : {input, FindExifBlock(input)}) {
    if (!tiff.empty() &&
        (tiff.data() < input.data() || tiff.data() + tiff.size() > input.data() + input.size()))
      std::abort();
    const ExifFacts facts = ReadExif(tiff);
    if (facts.orientation < 1 || facts.orientation > 8) std::abort();
    if (facts.thumbnail_size > 0 &&
        (facts.thumbnail_at > tiff.size() || facts.thumbnail_size > tiff.size() - facts.thumbnail_at))
      std::abort();
  }
  StoredPreview p;
  if (UnpackPreview(input, p)) {
    const std::string again = PackPreview(p.size, p.modified, p.state, p.width, p.height, p.jpeg);
    if (again != input) std::abort();
  }
  return 0;
}
