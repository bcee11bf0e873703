/*
 * Recognises a picture by its first bytes and decodes it into a small RGB image with the matching
 * library. Each decoder learns the dimensions first and holds them to a pixel budget before it
 * decodes pixels, then hands rows to a BoxScaler and reports how it went. JPEG and WebP shrink
 * inside the library, while PNG, GIF, TIFF and HEIF pictures are decoded at full size first, which
 * is why they answer to a different limit. JPEG and TIFF orientations are passed on in the result
 * and not applied to the pixels here.
 */
#include "previews/maker/picture_decoders.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>

#include "previews/maker/exif_reader.h"

namespace quelstor {

namespace {

// Each side is held to the budget before the product is formed, so the order of the tests limits
// how large the product can get. The 64-bit parameters also take a library's unsigned 32-bit sizes
// without turning large ones negative.
bool Within(int64_t w, int64_t h, int64_t budget) {
  return w > 0 && h > 0 && w <= budget && h <= budget && w * h <= budget;
}

DecodedPicture Outcome(DecodeOutcome o) {
  DecodedPicture d;
  d.outcome = o;
  return d;
}

// ---- JPEG (libjpeg-turbo)

struct JpegError {
  // Must stay the first member: libjpeg only knows a pointer to this part, and the callbacks cast
  // it back to the whole JpegError.
  jpeg_error_mgr mgr;
  jmp_buf jump;
  bool cut_short = false;  // a warning: the data ended early or was corrupt, rows were made up
};

// libjpeg requires that error_exit doesn't return, and its default ends the process. The jump
// skips destructors, so DecodeJpeg must not hold a local that owns something between setjmp and a
// libjpeg call; such things belong in its State.
void JpegFail(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// Negative levels are libjpeg's warnings about corrupt data, after which it carries on. Other
// levels are trace messages and are dropped.
void JpegMessage(j_common_ptr info, int level) {
  if (level < 0) reinterpret_cast<JpegError*>(info->err)->cut_short = true;
}

// The largest of 1/8, 1/4, 1/2, 1 that still leaves `longest` pixels on the long side.
int JpegScaleDenominator(int w, int h, int longest) {
  // The division rounds up, as libjpeg does for its scaled size. For longest 256, a side of 4000
  // gives 500 at 1/8 and takes 8; a side of 1600 gives 200 at 1/8, too small, then 400 at 1/4, and
  // takes 4.
  const int side = std::max(w, h);
  for (int d : {8, 4, 2})
    if ((side + d - 1) / d >= longest) return d;
  return 1;
}

// Adobe writes CMYK inverted; a plain approximation of the colour is enough for a preview.
void CmykRowToRgb(const uint8_t* in, uint8_t* out, int width) {
  // With inverted values 255 means no ink, so multiplying a colour by k darkens it: 255 with k 255
  // stays 255, and k 0 gives black whatever the colour.
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    const int k = in[3];
    out[0] = static_cast<uint8_t>(in[0] * k / 255);
    out[1] = static_cast<uint8_t>(in[1] * k / 255);
    out[2] = static_cast<uint8_t>(in[2] * k / 255);
  }
}

}  // namespace

DecodedPicture DecodeJpeg(std::string_view bytes, int longest) {
  // What the error jump may find changed lives behind a pointer that itself never changes after
  // setjmp, so its values are sure after the jump.
  struct State {
    jpeg_decompress_struct info;
    JpegError err;
    std::unique_ptr<BoxScaler> scaler;
    std::vector<uint8_t> row, rgb;
    DecodedPicture result;
  };
  const auto state = std::make_unique<State>();
  State* const s = state.get();
  s->info.err = jpeg_std_error(&s->err.mgr);
  s->err.mgr.error_exit = JpegFail;
  s->err.mgr.emit_message = JpegMessage;
  jpeg_create_decompress(&s->info);
  // Returns 0 on the way in; any later fatal libjpeg error comes back here with 1. The scaler is
  // still null if the failure came before decompression started.
  if (setjmp(s->err.jump)) {
    // A fatal error: rows already seen make a partial picture, none make no picture.
    jpeg_destroy_decompress(&s->info);
    if (s->scaler && s->scaler->rows_seen() > 0) {
      s->result.image = s->scaler->Finish();
      s->result.outcome = DecodeOutcome::kPartial;
    } else {
      s->result.outcome = DecodeOutcome::kDamaged;
    }
    return std::move(s->result);
  }
  jpeg_decompress_struct& info = s->info;
  DecodedPicture& result = s->result;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  result.source_width = static_cast<int>(info.image_width);
  result.source_height = static_cast<int>(info.image_height);
  // Sits between reading the header and jpeg_start_decompress, where libjpeg sets up its large
  // working buffers.
  if (!Within(info.image_width, info.image_height, kMaxScaledDecodePixels)) {
    jpeg_destroy_decompress(&info);
    result.outcome = DecodeOutcome::kTooLarge;
    return std::move(result);
  }
  // libjpeg shrinks during the inverse transform and BoxScaler does the rest. For longest 256, a
  // 4000 x 3000 picture comes out at 500 x 375 and is averaged down to 256 x 192.
  info.scale_num = 1;
  info.scale_denom =
      static_cast<unsigned>(JpegScaleDenominator(result.source_width, result.source_height, longest));
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  // libjpeg doesn't convert CMYK or YCCK to RGB, but it can turn YCCK into CMYK, so both are asked
  // for as CMYK and converted row by row below.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  s->scaler = std::make_unique<BoxScaler>(w, h, longest);
  s->row.resize(size_t(w) * static_cast<size_t>(info.output_components));
  s->rgb.resize(size_t(w) * 3);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {s->row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    if (cmyk) {
      CmykRowToRgb(s->row.data(), s->rgb.data(), w);
      s->scaler->AddRow(y, s->rgb.data(), 3);
    } else {
      s->scaler->AddRow(y, s->row.data(), 3);
    }
  }
  // If the loop stopped before the last row, this call raises a fatal error and ends in the setjmp
  // branch, which still returns the rows seen as a partial picture.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  result.image = s->scaler->Finish();
  // When data runs out, libjpeg can fill in the remaining rows and only warn, so reaching the
  // normal end doesn't prove the picture whole.
  result.outcome = s->err.cut_short ? DecodeOutcome::kPartial : DecodeOutcome::kDecoded;
  return std::move(result);
}

namespace {

DecodedPicture DecodeJpegWithExif(std::string_view bytes, int longest) {
  DecodedPicture d = DecodeJpeg(bytes, longest);
  // Read from the raw bytes, independent of the decode, so a partial picture gets its orientation
  // too. Without an Exif block the result is 1.
  d.orientation = ReadExif(FindExifBlock(bytes)).orientation;
  return d;
}

// ---- PNG (libpng's simplified reader: every bit depth, palette, grey and interlaced picture as RGBA)

DecodedPicture DecodePng(std::string_view bytes, int longest) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng wants the struct zeroed and the version set before the first call, which then reads
  // only the header.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return Outcome(DecodeOutcome::kDamaged);
  DecodedPicture d;
  d.source_width = static_cast<int>(image.width);
  d.source_height = static_cast<int>(image.height);
  if (!Within(image.width, image.height, kMaxFullDecodePixels)) {
    png_image_free(&image);
    return Outcome(DecodeOutcome::kTooLarge);
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, as the width * 4 steps below assume. No
  // background is needed because the output keeps its alpha. A failure here discards the rows
  // already read, so a PNG is never partial.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return Outcome(DecodeOutcome::kDamaged);
  }
  BoxScaler scaler(d.source_width, d.source_height, longest);
  for (int y = 0; y < d.source_height; ++y)
    scaler.AddRow(y, pixels.data() + size_t(y) * d.source_width * 4, 4);
  d.image = scaler.Finish();
  d.outcome = DecodeOutcome::kDecoded;
  return d;
}

// ---- WebP (still pictures; decoded straight at the target size)

DecodedPicture DecodeWebp(std::string_view bytes, int longest) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return Outcome(DecodeOutcome::kDamaged);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (WebPGetFeatures(data, bytes.size(), &config.input) != VP8_STATUS_OK)
    return Outcome(DecodeOutcome::kDamaged);
  DecodedPicture d;
  d.source_width = config.input.width;
  d.source_height = config.input.height;
  if (!Within(d.source_width, d.source_height, kMaxScaledDecodePixels))
    return Outcome(DecodeOutcome::kTooLarge);
  if (config.input.has_animation) return Outcome(DecodeOutcome::kDamaged);  // needs the demuxer
  int tw, th;
  FitInside(d.source_width, d.source_height, longest, tw, th);
  config.options.use_scaling = 1;
  config.options.scaled_width = tw;
  config.options.scaled_height = th;
  config.output.colorspace = MODE_RGBA;
  if (WebPDecode(data, bytes.size(), &config) != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    return Outcome(DecodeOutcome::kDamaged);
  }
  // The decoded size already fits longest, so this scaler maps pixels one to one; its work here is
  // to lay the transparent ones over white.
  BoxScaler scaler(tw, th, longest);
  const WebPRGBABuffer& out = config.output.u.RGBA;
  for (int y = 0; y < th; ++y) scaler.AddRow(y, out.rgba + size_t(y) * out.stride, 4);
  // Can be freed before Finish, since AddRow has already added the pixels into the scaler's own
  // sums. The buffer was allocated by WebPDecode, hence the library's own release call.
  WebPFreeDecBuffer(&config.output);
  d.image = scaler.Finish();
  d.outcome = DecodeOutcome::kDecoded;
  return d;
}

// ---- GIF (the first frame on the logical screen; transparent pixels white)

struct GifSource {
  std::string_view bytes;
  size_t at = 0;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  // The position never passes the end, so the subtraction can't wrap. A count shorter than asked
  // tells giflib that the data ran out.
  const size_t take = std::min(static_cast<size_t>(std::max(n, 0)), src->bytes.size() - src->at);
  std::memcpy(out, src->bytes.data() + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}

DecodedPicture DecodeGif(std::string_view bytes, int longest) {
  GifSource src{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &error);
  if (!gif) return Outcome(DecodeOutcome::kDamaged);
  // Closes the file on every return below. It is declared after src, so giflib is done before its
  // source goes away.
  struct Closer {
    GifFileType* g;
    ~Closer() {
      int e;
      DGifCloseFile(g, &e);
    }
  } closer{gif};
  DecodedPicture d;
  d.source_width = gif->SWidth;
  d.source_height = gif->SHeight;
  if (!Within(gif->SWidth, gif->SHeight, kMaxFullDecodePixels)) return Outcome(DecodeOutcome::kTooLarge);
  int transparent = -1;
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return Outcome(DecodeOutcome::kDamaged);
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return Outcome(DecodeOutcome::kDamaged);
      // In a graphics control block ext[0] is the length, the lowest bit of ext[1] says that a
      // transparent colour exists, and ext[4] is its palette index. The block precedes the image
      // it applies to; -1 matches no index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      // The remaining sub-blocks must be read up to the null that ends them, or the next record
      // type would be read from the middle of this extension.
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return Outcome(DecodeOutcome::kDamaged);
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return Outcome(DecodeOutcome::kDamaged);
      const GifImageDesc& desc = gif->Image;
      const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
      // The frame states its own size apart from the logical screen's, so it needs its own check
      // against the budget before line is sized from it.
      if (!map || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 ||
          int64_t(desc.Width) * desc.Height > kMaxFullDecodePixels)
        return Outcome(DecodeOutcome::kDamaged);
      // Starts white, so transparent pixels and the screen area outside the frame need no drawing.
      std::vector<uint8_t> canvas(size_t(gif->SWidth) * gif->SHeight * 3, 255);
      std::vector<GifPixelType> line(size_t(desc.Width));
      // Interlaced frames come in four passes of rows.
      std::vector<int> order;
      // giflib delivers lines in stored order, and order gives the row each belongs to. For 10
      // interlaced rows that is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
      if (desc.Interlace) {
        for (int start : {0, 4, 2, 1})
          for (int r = start; r < desc.Height; r += (start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2))
            order.push_back(r);
      } else {
        for (int r = 0; r < desc.Height; ++r) order.push_back(r);
      }
      bool cut = false;
      for (int r : order) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
          cut = true;
          break;
        }
        const int cy = desc.Top + r;
        // Skips the row rather than ending the loop, because a later interlace pass returns to
        // rows higher up that may lie on the screen.
        if (cy >= gif->SHeight) continue;
        uint8_t* out = canvas.data() + size_t(cy) * gif->SWidth * 3;
        for (int x = 0; x < desc.Width && desc.Left + x < gif->SWidth; ++x) {
          const int index = line[size_t(x)];
          if (index == transparent || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          uint8_t* p = out + size_t(desc.Left + x) * 3;
          p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
        }
      }
      BoxScaler scaler(gif->SWidth, gif->SHeight, longest);
      for (int y = 0; y < gif->SHeight; ++y) scaler.AddRow(y, canvas.data() + size_t(y) * gif->SWidth * 3, 3);
      d.image = scaler.Finish();
      d.outcome = cut ? DecodeOutcome::kPartial : DecodeOutcome::kDecoded;
      return d;
    }
  } while (type != TERMINATE_RECORD_TYPE);
  return Outcome(DecodeOutcome::kDamaged);
}

// ---- TIFF (libtiff's RGBA reader, from memory; its messages are silenced)

struct TiffSource {
  std::string_view bytes;
  toff_t at = 0;
};

tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* s = static_cast<TiffSource*>(h);
  // A seek may have left the position beyond the end; testing that first keeps the subtraction
  // below from wrapping.
  if (s->at >= s->bytes.size() || n <= 0) return 0;
  const size_t take = std::min(static_cast<size_t>(n), s->bytes.size() - s->at);
  std::memcpy(buf, s->bytes.data() + s->at, take);
  s->at += take;
  return static_cast<tsize_t>(take);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) {
  return 0;
}
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes.size() : 0;
  // Moves without a bounds check, since TiffRead answers a position past the end with 0 bytes.
  s->at = base + off;
  return s->at;
}
int TiffClose(thandle_t) {
  return 0;
}
toff_t TiffSize(thandle_t h) {
  return static_cast<TiffSource*>(h)->bytes.size();
}
int TiffMap(thandle_t, tdata_t*, toff_t*) {
  // Zero means no mapping is offered, and the m in the open mode turns mapping off as well, so
  // libtiff goes through TiffRead.
  return 0;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

DecodedPicture DecodeTiff(std::string_view bytes, int longest) {
  static std::once_flag quiet;
  // The handlers are global to the process, so this silences every other libtiff user in it too.
  std::call_once(quiet, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  TiffSource src{bytes};
  TIFF* tif = TIFFClientOpen("picture", "rm", &src, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                             TiffMap, TiffUnmap);
  if (!tif) return Outcome(DecodeOutcome::kDamaged);
  uint32_t w = 0, h = 0;
  uint16_t orientation = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  DecodedPicture d;
  d.source_width = static_cast<int>(w);
  d.source_height = static_cast<int>(h);
  if (!Within(w, h, kMaxFullDecodePixels)) {
    TIFFClose(tif);
    return Outcome(DecodeOutcome::kTooLarge);
  }
  std::vector<uint32_t> raster(size_t(w) * h);
  // Asked for the file's own orientation, libtiff flips nothing: the rows come as stored, and the
  // orientation is applied afterwards like a JPEG's (libtiff alone would only flip, never turn).
  if (orientation < 1 || orientation > 8) orientation = ORIENTATION_TOPLEFT;
  // The final 0 asks libtiff not to stop at the first read error, so a file with some bad strips
  // can still yield a picture.
  const int ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), orientation, 0);
  TIFFClose(tif);
  if (!ok) return Outcome(DecodeOutcome::kDamaged);
  BoxScaler scaler(d.source_width, d.source_height, longest);
  std::vector<uint8_t> row(size_t(w) * 4);
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* in = raster.data() + size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      // libtiff packs a pixel into one 32-bit value; the macros take it apart into the R, G, B, A
      // byte order AddRow expects for four channels.
      row[x * 4] = static_cast<uint8_t>(TIFFGetR(in[x]));
      row[x * 4 + 1] = static_cast<uint8_t>(TIFFGetG(in[x]));
      row[x * 4 + 2] = static_cast<uint8_t>(TIFFGetB(in[x]));
      row[x * 4 + 3] = static_cast<uint8_t>(TIFFGetA(in[x]));
    }
    scaler.AddRow(static_cast<int>(y), row.data(), 4);
  }
  d.image = scaler.Finish();
  d.orientation = orientation;
  d.outcome = DecodeOutcome::kDecoded;
  return d;
}

// ---- HEIF / HEIC (and AVIF where libheif has a decoder): the embedded thumbnail when it is large
// enough, else the primary picture; libheif applies the stored rotation and mirroring itself.

DecodedPicture DecodeHeif(std::string_view bytes, int longest) {
  heif_context* ctx = heif_context_alloc();
  if (!ctx) return Outcome(DecodeOutcome::kDamaged);
  // Releases whatever was obtained, on every return path: the image and handles first, the context
  // last.
  struct Done {
    heif_context* ctx;
    heif_image_handle* primary = nullptr;
    heif_image_handle* thumb = nullptr;
    heif_image* image = nullptr;
    ~Done() {
      if (image) heif_image_release(image);
      if (thumb) heif_image_handle_release(thumb);
      if (primary) heif_image_handle_release(primary);
      heif_context_free(ctx);
    }
  } done{ctx};
  // The context keeps pointing into bytes instead of copying them, so they must outlive it; done
  // frees it before this function returns.
  if (heif_context_read_from_memory_without_copy(ctx, bytes.data(), bytes.size(), nullptr).code !=
      heif_error_Ok)
    return Outcome(DecodeOutcome::kDamaged);
  if (heif_context_get_primary_image_handle(ctx, &done.primary).code != heif_error_Ok)
    return Outcome(DecodeOutcome::kDamaged);
  DecodedPicture d;
  d.source_width = heif_image_handle_get_width(done.primary);
  d.source_height = heif_image_handle_get_height(done.primary);
  if (!Within(d.source_width, d.source_height, kMaxFullDecodePixels))
    return Outcome(DecodeOutcome::kTooLarge);
  // Only borrows a handle; ownership stays with done.primary or done.thumb.
  heif_image_handle* use = done.primary;
  heif_item_id ids[4];
  const int n = heif_image_handle_get_list_of_thumbnail_IDs(done.primary, ids, 4);
  for (int i = 0; i < n; ++i) {
    heif_image_handle* t = nullptr;
    if (heif_image_handle_get_thumbnail(done.primary, ids[i], &t).code != heif_error_Ok) continue;
    // The first thumbnail with a long side of at least 160 wins and passes to done. The others are
    // released at once, since done holds just one.
    if (std::max(heif_image_handle_get_width(t), heif_image_handle_get_height(t)) >= 160) {
      done.thumb = t;
      use = t;
      break;
    }
    heif_image_handle_release(t);
  }
  if (heif_decode_image(use, &done.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
      heif_error_Ok)
    return Outcome(DecodeOutcome::kDamaged);
  int stride = 0;
  // The plane belongs to done.image. Its rows may be padded, so they are stepped by stride and not
  // by width * 4.
  const uint8_t* plane = heif_image_get_plane_readonly(done.image, heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(done.image, heif_channel_interleaved);
  const int h = heif_image_get_height(done.image, heif_channel_interleaved);
  if (!plane || w <= 0 || h <= 0) return Outcome(DecodeOutcome::kDamaged);
  BoxScaler scaler(w, h, longest);
  for (int y = 0; y < h; ++y) scaler.AddRow(y, plane + size_t(y) * stride, 4);
  d.image = scaler.Finish();
  d.outcome = DecodeOutcome::kDecoded;
  return d;
}

}  // namespace

PictureKind SniffPicture(std::string_view b) {
  // substr shortens at the end of the data, so input shorter than the magic just doesn't match.
  auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts("\xFF\xD8\xFF")) return PictureKind::kJpeg;
  if (starts(std::string_view("\x89PNG\r\n\x1A\n", 8))) return PictureKind::kPng;
  if (starts("GIF87a") || starts("GIF89a")) return PictureKind::kGif;
  // The size test must come first: substr throws when its start lies beyond the end.
  if (starts("RIFF") && b.size() >= 12 && b.substr(8, 4) == "WEBP") return PictureKind::kWebp;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return PictureKind::kTiff;
  // ISO media files begin with a box length, then the type at byte 4 and the major brand at byte
  // 8. Compatible brands listed further on aren't looked at.
  if (b.size() >= 12 && b.substr(4, 4) == "ftyp") {
    const std::string_view brand = b.substr(8, 4);
    for (std::string_view known : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"})
      if (brand == known) return PictureKind::kHeif;
  }
  return PictureKind::kNone;
}

DecodedPicture DecodePicture(std::string_view bytes, int longest) {
  switch (SniffPicture(bytes)) {
    case PictureKind::kJpeg:
      return DecodeJpegWithExif(bytes, longest);
    case PictureKind::kPng:
      return DecodePng(bytes, longest);
    case PictureKind::kGif:
      return DecodeGif(bytes, longest);
    case PictureKind::kWebp:
      return DecodeWebp(bytes, longest);
    case PictureKind::kTiff:
      return DecodeTiff(bytes, longest);
    case PictureKind::kHeif:
      return DecodeHeif(bytes, longest);
    case PictureKind::kNone:
      // Unrecognised bytes share the outcome of a picture that can't be decoded.
      break;
  }
  return Outcome(DecodeOutcome::kDamaged);
}

}  // namespace quelstor
