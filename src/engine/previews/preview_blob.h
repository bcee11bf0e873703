// What the previews file (RealName.dbq, a side file: indexing/side_files.h) keeps for one item record:
// the size and modification time the file had when its preview was made, so that a later run reuses
// the preview of a file that has not changed instead of decoding it again, then what became of it.
// A picture that gave no preview (damaged, too large, no picture at all) is kept too, without
// pixels, so that an unchanged broken file is not decoded again at every run.
//
// Layout (little-endian): u64 size, i64 modified (as the item record stores them), u8 state,
// u16 width, u16 height, then the JPEG bytes (state kMade or kPartial only).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quelstor {

inline constexpr std::string_view kPreviewsSuffix = ".dbq";
inline constexpr std::string_view kPreviewsKind = "previews";
// The long side of a stored preview, at most.
inline constexpr int kPreviewLongest = 256;

enum class PreviewState : uint8_t {
  kMade = 0,        // the whole picture
  kPartial = 1,     // a picture cut short: its top part
  kNotPicture = 2,  // not a picture a decoder knows, or too damaged for any row
  kTooLarge = 3,    // its header claims more pixels than a preview may decode
  kUnreadable = 4,  // could not be opened or read now: never stored, tried again next run
};

struct StoredPreview {
  int64_t size = 0;
  int64_t modified = 0;
  PreviewState state = PreviewState::kNotPicture;
  int width = 0;
  int height = 0;
  std::string_view jpeg;  // into the blob
  bool has_picture() const {
    return (state == PreviewState::kMade || state == PreviewState::kPartial) && !jpeg.empty();
  }
};

// Whether a name's extension is one of the picture kinds the decoders read (ASCII case ignored): the
// files an indexing run opens for a preview.
inline bool HasPictureExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot > 6) return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view known :
       {"jpg", "jpeg", "jpe", "jfif", "png", "gif", "webp", "tif", "tiff", "heic", "heif", "hif", "avif"})
    if (ext == known) return true;
  return false;
}

inline constexpr size_t kPreviewBlobHead = 8 + 8 + 1 + 2 + 2;

inline std::string PackPreview(int64_t size, int64_t modified, PreviewState state, int width, int height,
                               std::string_view jpeg) {
  std::string out(kPreviewBlobHead, '\0');
  auto put = [&](size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + size_t(i)] = static_cast<char>(v >> (8 * i));
  };
  put(0, static_cast<uint64_t>(size), 8);
  put(8, static_cast<uint64_t>(modified), 8);
  put(16, static_cast<uint8_t>(state), 1);
  put(17, static_cast<uint16_t>(width), 2);
  put(19, static_cast<uint16_t>(height), 2);
  out.append(jpeg);
  return out;
}

// False for a blob too short or of a state this program does not know.
inline bool UnpackPreview(std::string_view blob, StoredPreview& out) {
  if (blob.size() < kPreviewBlobHead) return false;
  auto get = [&](size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= uint64_t(static_cast<unsigned char>(blob[at + size_t(i)])) << (8 * i);
    return v;
  };
  const uint64_t state = get(16, 1);
  if (state > static_cast<uint64_t>(PreviewState::kTooLarge)) return false;
  out.size = static_cast<int64_t>(get(0, 8));
  out.modified = static_cast<int64_t>(get(8, 8));
  out.state = static_cast<PreviewState>(state);
  out.width = static_cast<int>(get(17, 2));
  out.height = static_cast<int>(get(19, 2));
  out.jpeg = blob.substr(kPreviewBlobHead);
  return true;
}

}  // namespace quelstor
