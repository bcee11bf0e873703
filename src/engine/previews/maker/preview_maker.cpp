/*
 * Turns a picture, read from a file or already in memory, into a small upright JPEG, and holds the
 * JPEG and PNG encoders. Both entry points look at the first bytes, try a JPEG's embedded
 * thumbnail and otherwise decode the picture itself. Each decoded picture then passes through
 * FromDecoded, which maps the outcome to a PreviewState, applies the orientation and encodes.
 * Failures are returned as a state without pixels, and calls share no state.
 */
#include "previews/maker/preview_maker.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "previews/maker/exif_reader.h"
#include "previews/maker/picture_decoders.h"

namespace quelstor {

namespace {

MadePreview State(PreviewState s) {
  MadePreview m;
  m.state = s;
  return m;
}

MadePreview FromDecoded(DecodedPicture d) {
  switch (d.outcome) {
    case DecodeOutcome::kTooLarge:
      return State(PreviewState::kTooLarge);
    case DecodeOutcome::kDamaged:
      return State(PreviewState::kNotPicture);
    case DecodeOutcome::kDecoded:
    case DecodeOutcome::kPartial:
      break;
  }
  if (d.image.empty()) return State(PreviewState::kNotPicture);
  MadePreview m;
  // EXIF orientations 5 to 8 exchange the two sides, so the size reported below is that of the
  // turned picture, not of d.image.
  RgbImage shown = Oriented(d.image, d.orientation);
  m.jpeg = EncodeJpeg(shown, kPreviewQuality);
  if (m.jpeg.empty()) return State(PreviewState::kNotPicture);
  m.width = shown.width;
  m.height = shown.height;
  m.state = d.outcome == DecodeOutcome::kPartial ? PreviewState::kPartial : PreviewState::kMade;
  return m;
}

// The embedded thumbnail of a JPEG whose first bytes are `head`, when it is large enough and whole.
std::optional<MadePreview> FromEmbedded(std::string_view head, int longest) {
  // The thumbnail's position counts from the start of this TIFF block, not of the file, which is
  // why it is cut out of `tiff` below.
  const std::string_view tiff = FindExifBlock(head);
  if (tiff.empty()) return std::nullopt;
  const ExifFacts facts = ReadExif(tiff);
  if (facts.thumbnail_size == 0) return std::nullopt;
  DecodedPicture d = DecodeJpeg(tiff.substr(facts.thumbnail_at, facts.thumbnail_size), longest);
  // The bound is the smaller of the two because the decode already limits the thumbnail to
  // `longest`: at 256 a 120-pixel thumbnail is refused, while at 128 one of 128 pixels passes,
  // which a fixed 160 would refuse.
  if (d.outcome != DecodeOutcome::kDecoded ||
      std::max(d.image.width, d.image.height) < std::min(kMinEmbeddedLongest, longest))
    return std::nullopt;
  // The orientation stands in the main picture's EXIF block, so it replaces whatever decoding the
  // thumbnail alone reported.
  d.orientation = facts.orientation;
  MadePreview m = FromDecoded(std::move(d));
  m.from_embedded = true;
  return m;
}

// Fills `out` with the first `want` bytes, from offset 0 at each call, so a later call with a
// larger `want` replaces what an earlier one read. A file that ends sooner is no error: `out` is
// shortened to what was there.
bool ReadAt(int fd, std::string& out, size_t want) {
  out.resize(want);
  size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd, out.data() + got, want - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return true;
}

}  // namespace

MadePreview MakePreviewOfBytes(std::string_view bytes, int longest) {
  if (SniffPicture(bytes) == PictureKind::kJpeg)
    if (auto embedded = FromEmbedded(bytes.substr(0, kJpegHeadBytes), longest)) return *embedded;
  return FromDecoded(DecodePicture(bytes, longest));
}

// Reads in growing steps, each from the start: for a JPEG of 300,000 bytes first 64, then 262,144,
// and all of it only when the embedded thumbnail will not do.
MadePreview MakePreviewOfFile(const std::string& path, int longest) {
  // No link is followed and nothing but a plain file is read (a FIFO would block).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return State(PreviewState::kUnreadable);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  // Asked of the open descriptor, not the path, so the type and size belong to the file that is
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return State(PreviewState::kUnreadable);
  if (!S_ISREG(st.st_mode)) return State(PreviewState::kNotPicture);
  if (st.st_size > kMaxPictureFileBytes) return State(PreviewState::kTooLarge);
  const size_t size = static_cast<size_t>(st.st_size);
  // The first bytes tell whether it is a picture at all: a file that only has a picture's name costs
  // one small read.
  std::string bytes;
  if (!ReadAt(fd, bytes, std::min<size_t>(size, 64))) return State(PreviewState::kUnreadable);
  const PictureKind kind = SniffPicture(bytes);
  if (kind == PictureKind::kNone) return State(PreviewState::kNotPicture);
  if (kind == PictureKind::kJpeg) {
    if (!ReadAt(fd, bytes, std::min(size, kJpegHeadBytes))) return State(PreviewState::kUnreadable);
    if (auto embedded = FromEmbedded(bytes, longest)) return *embedded;
  }
  // Skipped when an earlier step already took in the whole file.
  if (size > bytes.size() && !ReadAt(fd, bytes, size)) return State(PreviewState::kUnreadable);
  return FromDecoded(DecodePicture(bytes, longest));
}

namespace {

// `mgr` must stay the first member: libjpeg hands back only a pointer to it, which EncodeFail
// casts to the whole struct.
struct EncodeError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};
// libjpeg requires that error_exit does not return, so this jumps back to the setjmp in
// EncodeJpeg.
void EncodeFail(j_common_ptr info) {
  longjmp(reinterpret_cast<EncodeError*>(info->err)->jump, 1);
}

}  // namespace

std::string EncodeJpeg(const RgbImage& image, int quality) {
  if (image.empty()) return {};
  struct State {
    jpeg_compress_struct info;
    EncodeError err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
  };
  // Kept on the heap because locals changed between setjmp and longjmp have no defined value
  // afterwards; the pointer itself is set before and does not change.
  const auto state = std::make_unique<State>();
  State* const s = state.get();
  s->info.err = jpeg_std_error(&s->err.mgr);
  s->err.mgr.error_exit = EncodeFail;
  jpeg_create_compress(&s->info);
  if (setjmp(s->err.jump)) {
    jpeg_destroy_compress(&s->info);
    std::free(s->buffer);
    return {};
  }
  jpeg_mem_dest(&s->info, &s->buffer, &s->size);
  s->info.image_width = static_cast<JDIMENSION>(image.width);
  s->info.image_height = static_cast<JDIMENSION>(image.height);
  s->info.input_components = 3;
  s->info.in_color_space = JCS_RGB;
  // Needs the colour space set above, and resets the quality and coding options, so those must
  // follow it.
  jpeg_set_defaults(&s->info);
  jpeg_set_quality(&s->info, quality, TRUE);
  s->info.optimize_coding = TRUE;
  jpeg_start_compress(&s->info, TRUE);
  while (s->info.next_scanline < s->info.image_height) {
    JSAMPROW row[1] = {const_cast<uint8_t*>(image.Row(static_cast<int>(s->info.next_scanline)))};
    jpeg_write_scanlines(&s->info, row, 1);
  }
  jpeg_finish_compress(&s->info);
  jpeg_destroy_compress(&s->info);
  std::string out(reinterpret_cast<const char*>(s->buffer), s->size);
  std::free(s->buffer);
  return out;
}

// Writes in two passes: the first call, with no buffer, only asks for the size, and the second
// fills a string of that size. The row stride of 0 means rows without padding.
std::string EncodePng(const RgbImage& image) {
  if (image.empty()) return {};
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgb.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::optional<RgbImage> DecodeJpegWhole(std::string_view jpeg) {
  // A stored preview is small: "longest" above its size keeps every pixel.
  DecodedPicture d = DecodeJpeg(jpeg, 1 << 16);
  // Unlike a preview being made, a partial decode is refused here.
  if (d.outcome != DecodeOutcome::kDecoded || d.image.empty()) return std::nullopt;
  return std::move(d.image);
}

}  // namespace quelstor
