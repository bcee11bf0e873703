// The preview maker on small pictures made here: orientation, size, the embedded thumbnail's threshold,
// transparency, and the inputs that must give no preview or a partial one without harm.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "picture_support.h"
#include "previews/maker/exif_reader.h"
#include "previews/maker/picture_decoders.h"
#include "previews/maker/preview_maker.h"
#include "previews/maker/thumbnailers.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::Corners;
using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::Near;
using testing::Rgb;

// Decodes the finished preview so that tests judge what a viewer would see, not the maker's own
// report. A failed decode is recorded with EXPECT_TRUE, because a fatal gtest assertion needs a
// function returning void; the caller then gets a 0 x 0 image.
RgbImage Shown(const MadePreview& made) {
  auto img = DecodeJpegWhole(made.jpeg);
  EXPECT_TRUE(img.has_value());
  return img ? *img : RgbImage{};
}

// Compares colours sampled a little inside the corners, so blending at the border doesn't count.
// `want` must hold four colours in the order Corners() returns them: top-left, top-right,
// bottom-left, bottom-right. Near() allows 40 per channel for JPEG loss, far less than the 255
// that separates the quadrant colours.
void ExpectCorners(const RgbImage& img, const std::vector<Rgb>& want, const std::string& what) {
  const std::vector<Rgb> got = Corners(img);
  const char* names[] = {"top-left", "top-right", "bottom-left", "bottom-right"};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(Near(got[i], want[i]))
        << what << ", " << names[i] << ": " << int(got[i].r) << "," << int(got[i].g) << "," << int(got[i].b);
}

// The stored raster is 400 x 200: red | green over blue | white. Each orientation shows it as EXIF
// defines (the 0th row and column of the stored picture become the named sides).
struct OrientationCase {
  // Written unchanged into the EXIF entry by one test and into the TIFF tag by another; both use
  // the same numbering from 1 to 8.
  int orientation;
  // Preview size for the 400 x 200 raster: the long side shrinks to 256 and the short one to 200 *
  // 256 / 400 = 128. Orientations 5 to 8 turn the picture on its side, so the two swap.
  int width, height;
  std::vector<Rgb> corners;  // as shown
};

// Orientation 6 as an example: stored row 0 becomes the right side and stored column 0 the top.
// The shown top-left is therefore the stored bottom-left (blue), top-right the stored top-left
// (red), bottom-left the stored bottom-right (white) and bottom-right the stored top-right
// (green).
const OrientationCase kOrientations[] = {
    {1, 256, 128, {kRed, kGreen, kBlue, kWhite}}, {2, 256, 128, {kGreen, kRed, kWhite, kBlue}},
    {3, 256, 128, {kWhite, kBlue, kGreen, kRed}}, {4, 256, 128, {kBlue, kWhite, kRed, kGreen}},
    {5, 128, 256, {kRed, kBlue, kGreen, kWhite}}, {6, 128, 256, {kBlue, kRed, kWhite, kGreen}},
    {7, 128, 256, {kWhite, kGreen, kBlue, kRed}}, {8, 128, 256, {kGreen, kWhite, kRed, kBlue}},
};

TEST(PreviewMaker, EveryExifOrientationIsShownAsTheCameraHeldIt) {
  // Both sources run through the same table, since the orientation must be applied to the
  // thumbnail's pixels as well as to the decoded main picture.
  for (bool embedded : {false, true}) {
    for (const OrientationCase& c : kOrientations) {
      const std::string what = "orientation " + std::to_string(c.orientation) +
                               (embedded ? " (embedded thumbnail)" : " (decoded)");
      // With a thumbnail, the main picture is black: only a preview made from the thumbnail has colours.
      const std::string thumb = embedded ? EncodeJpeg(testing::Quadrants(200, 100), 90) : std::string();
      const RgbImage main = embedded ? testing::Solid(400, 200, kBlack) : testing::Quadrants(400, 200);
      const MadePreview made = MakePreviewOfBytes(testing::JpegWithExif(main, c.orientation, thumb));
      ASSERT_EQ(made.state, PreviewState::kMade) << what;
      EXPECT_EQ(made.from_embedded, embedded) << what;
      const RgbImage img = Shown(made);
      // The 200 x 100 thumbnail is expected at its own size, not enlarged to 256. Scaling the
      // table by 200 / 256 gives 256 -> 200 and 128 -> 100 without a remainder, for upright and
      // turned cases alike.
      const int w = embedded ? c.width * 200 / 256 : c.width, h = embedded ? c.height * 200 / 256 : c.height;
      EXPECT_EQ(img.width, w) << what;
      EXPECT_EQ(img.height, h) << what;
      EXPECT_EQ(made.width, img.width) << what;
      ExpectCorners(img, c.corners, what);
    }
  }
}

TEST(PreviewMaker, EmbeddedThumbnailIsUsedOnlyWhenLargeEnough) {
  // The width is the thumbnail's longest side, as its height is three quarters of it. The first
  // two cases sit one pixel below the threshold and exactly on it, which pins the comparison as
  // inclusive.
  struct Case {
    int thumb_width;
    bool used;
  } cases[] = {{kMinEmbeddedLongest - 1, false}, {kMinEmbeddedLongest, true}, {240, true}};
  for (const Case& c : cases) {
    const std::string thumb = EncodeJpeg(testing::Solid(c.thumb_width, c.thumb_width * 3 / 4, kGreen), 90);
    // Blue main picture, green thumbnail: the colour of the result proves which one was used,
    // independently of the from_embedded flag.
    const MadePreview made =
        MakePreviewOfBytes(testing::JpegWithExif(testing::Solid(2000, 1500, kBlue), 1, thumb));
    ASSERT_EQ(made.state, PreviewState::kMade) << c.thumb_width;
    EXPECT_EQ(made.from_embedded, c.used) << c.thumb_width;
    const RgbImage img = Shown(made);
    EXPECT_TRUE(Near(Corners(img)[0], c.used ? kGreen : kBlue)) << c.thumb_width;
    // A decoded camera picture fits 256 on its long side, keeping 4:3.
    if (!c.used) {
      // 2000 x 1500 scaled by 256 / 2000 gives 256 x 192.
      EXPECT_EQ(img.width, 256);
      EXPECT_EQ(img.height, 192);
    }
  }
}

TEST(PreviewMaker, EachPictureKindIsDecodedToTheSameShownPicture) {
  testing::TempDir dir;
  const RgbImage src = testing::Quadrants(300, 200);
  struct Kind {
    std::string name;
    std::string bytes;
  };
  std::vector<Kind> kinds = {
      {"jpeg", EncodeJpeg(src, 92)}, {"png", EncodePng(src)}, {"webp", testing::WebpOf(src)}};
  // The GIF and TIFF helpers write to a path rather than to memory, so their bytes are read back
  // to join the list. The loop below then handles all kinds alike.
  ASSERT_TRUE(testing::WriteGif(dir.folder() + "a.gif", src));
  ASSERT_TRUE(testing::WriteTiff(dir.folder() + "a.tif", src));
  kinds.push_back({"gif", testing::ReadFile(dir.folder() + "a.gif")});
  kinds.push_back({"tiff", testing::ReadFile(dir.folder() + "a.tif")});
  const std::string heif = testing::HeifOf(src);
  // Without an encoder HeifOf() returns an empty string. Stopping here names the cause, where
  // going on would show up as a puzzling decode failure.
  ASSERT_FALSE(heif.empty()) << "libheif has no HEVC encoder here";
  kinds.push_back({"heic", heif});
  for (const Kind& k : kinds) {
    const std::string path = dir.folder() + "picture." + k.name;
    testing::WriteFile(path, k.bytes);
    const MadePreview made = MakePreviewOfFile(path);
    ASSERT_EQ(made.state, PreviewState::kMade) << k.name;
    const RgbImage img = Shown(made);
    EXPECT_EQ(img.width, 256) << k.name;
    // 200 * 256 / 300 is 170.67, so this height also pins rounding to the nearest pixel; cutting
    // off the fraction would give 170.
    EXPECT_EQ(img.height, 171) << k.name;
    ExpectCorners(img, {kRed, kGreen, kBlue, kWhite}, k.name);
  }
}

// The raster has the same 400 x 200 quadrants as the EXIF test, so the same table of sizes and
// corners applies. Here the orientation comes from the TIFF's own tag, with no EXIF segment
// involved.
TEST(PreviewMaker, TiffOrientationIsAppliedLikeExif) {
  testing::TempDir dir;
  for (const OrientationCase& c : kOrientations) {
    const std::string what = "tiff orientation " + std::to_string(c.orientation);
    const std::string path = dir.folder() + std::to_string(c.orientation) + ".tiff";
    ASSERT_TRUE(testing::WriteTiff(path, testing::Quadrants(400, 200), c.orientation));
    const MadePreview made = MakePreviewOfFile(path);
    ASSERT_EQ(made.state, PreviewState::kMade) << what;
    const RgbImage img = Shown(made);
    EXPECT_EQ(img.width, c.width) << what;
    EXPECT_EQ(img.height, c.height) << what;
    ExpectCorners(img, c.corners, what);
  }
}

// The picture changes from opaque to transparent at x = 32. The probes at x = 4 and x = 60 keep
// well away from that edge, where JPEG compression mixes the two colours. Their coordinates count
// on the 64 x 32 picture keeping its size.
TEST(PreviewMaker, TransparencyIsLaidOverWhite) {
  const MadePreview made = MakePreviewOfBytes(testing::PngWithAlpha(64, 32));
  ASSERT_EQ(made.state, PreviewState::kMade);
  const RgbImage img = Shown(made);
  EXPECT_TRUE(Near(testing::PixelAt(img, 4, 16), kRed));     // opaque red stays red
  EXPECT_TRUE(Near(testing::PixelAt(img, 60, 16), kWhite));  // transparent red is white, not red or black
}

// Inputs that must not crash, hang or allocate the size a header claims.
TEST(PreviewMaker, DamagedOrHostileInputsGiveNoPreviewOrAPartialOne) {
  const std::string whole = EncodeJpeg(testing::Solid(512, 512, kRed), 90);
  // The size fields of the frame header (SOF0) claim 30000 x 30000.
  std::string huge = whole;
  // From the marker, two bytes of marker, two of length and one of precision come first. The
  // height is thus at offsets 5 and 6 and the width at 7 and 8, high byte first: 30000 is 0x75
  // 0x30.
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = huge[sof + 7] = char(30000 >> 8);
  huge[sof + 6] = huge[sof + 8] = char(30000 & 0xFF);
  std::string huge_png = EncodePng(testing::Solid(8, 8, kRed));
  // IHDR width and height (bytes 16..23), its CRC left wrong: refused on size or as damaged.
  for (int i : {16, 20})
    huge_png[size_t(i)] = 0, huge_png[size_t(i) + 1] = 0, huge_png[size_t(i) + 2] = 0x75,
    huge_png[size_t(i) + 3] = 0x30;
  // A case may allow more than one state, where either check may refuse the input first. Literals
  // with zero bytes are given an explicit length, as a string built from a plain char pointer
  // would end at the first zero. The heic literal is split because the `f` of "ftyp" would
  // otherwise be read as a further digit of the \x18 escape.
  struct Case {
    std::string what;
    std::string bytes;
    std::vector<PreviewState> allowed;
  } cases[] = {
      {"jpeg header of 30000 x 30000", huge, {PreviewState::kTooLarge}},
      {"png header of 30000 x 30000", huge_png, {PreviewState::kTooLarge, PreviewState::kNotPicture}},
      {"text named .jpg", "Dear diary, today I took no pictures.\n", {PreviewState::kNotPicture}},
      {"empty file", "", {PreviewState::kNotPicture}},
      {"jpeg start marker only", "\xFF\xD8\xFF", {PreviewState::kNotPicture}},
      {"png signature only", std::string("\x89PNG\r\n\x1A\n", 8), {PreviewState::kNotPicture}},
      {"gif header only", "GIF89a", {PreviewState::kNotPicture}},
      {"webp header only", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), {PreviewState::kNotPicture}},
      {"tiff header only", std::string("II*\0\x08\0\0\0", 8), {PreviewState::kNotPicture}},
      {"heic brand only",
       std::string("\0\0\0\x18"
                   "ftypheic",
                   12),
       {PreviewState::kNotPicture}},
  };
  for (const Case& c : cases) {
    const MadePreview made = MakePreviewOfBytes(c.bytes);
    bool ok = false;
    for (PreviewState s : c.allowed) ok = ok || made.state == s;
    EXPECT_TRUE(ok) << c.what << ": state " << int(made.state);
    // A refusal must leave no bytes behind that a caller could take for a preview.
    EXPECT_TRUE(made.jpeg.empty()) << c.what;
  }
}

TEST(PreviewMaker, TruncatedJpegGivesItsTopPart) {
  // Red top half, blue bottom half; the bottom never arrives.
  RgbImage img = testing::Solid(256, 256, kRed);
  // Turns the lower half from red to blue by changing two channels; green is already 0 in both
  // colours.
  for (int y = 128; y < 256; ++y)
    for (int x = 0; x < 256; ++x) img.Row(y)[x * 3] = 0, img.Row(y)[x * 3 + 2] = 255;
  const std::string whole = EncodeJpeg(img, 90);
  // Cut a third of the way into the picture data, after the tables and frame header.
  const size_t scan = whole.find("\xFF\xDA");
  // The search finds the start-of-scan marker. Cutting relative to it, not to the whole file,
  // keeps the headers complete, so the size is known and the result can be kPartial rather than
  // kNotPicture.
  ASSERT_NE(scan, std::string::npos);
  const MadePreview made = MakePreviewOfBytes(whole.substr(0, scan + (whole.size() - scan) / 3));
  ASSERT_EQ(made.state, PreviewState::kPartial);
  const RgbImage shown = Shown(made);
  // The preview keeps the full size from the header, although the lower rows never arrived.
  EXPECT_EQ(shown.width, 256);
  EXPECT_EQ(shown.height, 256);
  EXPECT_TRUE(Near(testing::PixelAt(shown, 10, 5), kRed));
  EXPECT_FALSE(Near(testing::PixelAt(shown, 10, 250), kBlue));  // made up, not the lost blue
}

TEST(PreviewMaker, FileThatCannotBeReadOrIsNoPlainFile) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder.jpg");
  // The link is made before its target exists, which is allowed. By the time the link is tried the
  // target is a good picture, and the last check shows that it gives a preview, so the link itself
  // is the reason for the refusal.
  std::filesystem::create_symlink(dir.path() / "elsewhere.jpg", dir.path() / "link.jpg");
  testing::WriteFile(dir.folder() + "elsewhere.jpg", EncodeJpeg(testing::Solid(32, 32, kRed), 90));
  EXPECT_EQ(MakePreviewOfFile(dir.folder() + "missing.jpg").state, PreviewState::kUnreadable);
  EXPECT_EQ(MakePreviewOfFile(dir.folder() + "link.jpg").state, PreviewState::kUnreadable);  // never followed
  EXPECT_EQ(MakePreviewOfFile(dir.folder() + "folder.jpg").state, PreviewState::kNotPicture);
  EXPECT_EQ(MakePreviewOfFile(dir.folder() + "elsewhere.jpg").state, PreviewState::kMade);
}

TEST(ExifReader, OffsetsOutsideTheBlockAndLoopsAreIgnored) {
  const std::string thumb = EncodeJpeg(testing::Solid(160, 120, kGreen), 80);
  std::string seg = testing::ExifSegment(6, thumb);
  // Skips the marker (2 bytes), the segment length (2) and "Exif\0\0" (6) to reach the TIFF
  // header, from which EXIF offsets are counted. The view points into `seg`, so the damaged
  // variants below are made in copies.
  std::string_view tiff = std::string_view(seg).substr(10);
  ExifFacts facts = ReadExif(tiff);
  EXPECT_EQ(facts.orientation, 6);
  EXPECT_EQ(facts.thumbnail_size, thumb.size());
  // thumbnail_at counts from the TIFF header, not from the segment's start. Here it is 56: 8 bytes
  // of header, 18 of IFD0 and 30 of IFD1.
  EXPECT_EQ(tiff.substr(facts.thumbnail_at, facts.thumbnail_size), thumb);
  // The thumbnail's length runs one byte past the block: no thumbnail.
  std::string longer = seg;
  const uint32_t len = uint32_t(thumb.size() + 1);
  // Walks to the length value: 10 to the TIFF header, 26 to IFD1, 2 over its entry count, 12 over
  // the offset entry, 8 over the tag, type and count of the length entry. The thumbnail ends the
  // block, so one byte more is already outside. The raw copy relies on a little-endian host,
  // matching the block's "II" order.
  std::memcpy(longer.data() + 10 + 26 + 2 + 12 + 8, &len, 4);
  EXPECT_EQ(ReadExif(std::string_view(longer).substr(10)).thumbnail_size, 0u);
  // IFD0 whose next-directory offset points back at itself; orientation out of range.
  std::string loop = testing::ExifSegment(9, {});
  const uint32_t self = 8;
  // IFD0 starts at 8; after its count (2) and its single entry (12) comes the next-directory
  // offset. Pointing it at 8 again would keep a reader that follows it blindly going round
  // forever.
  std::memcpy(loop.data() + 10 + 8 + 2 + 12, &self, 4);
  facts = ReadExif(std::string_view(loop).substr(10));
  // 9 is outside 1..8 and falls back to 1, the upright orientation.
  EXPECT_EQ(facts.orientation, 1);
  EXPECT_EQ(facts.thumbnail_size, 0u);
}

TEST(Thumbnailers, EntriesGlobsAndCommandLinesAreRead) {
  // The Exec under [Other] must not be taken, types are lowered to small letters, and the closing
  // semicolon adds no empty type.
  auto entry = ParseThumbnailerEntry(
      "[Other]\nExec=wrong\n[Thumbnailer Entry]\nTryExec=/usr/bin/x\nExec=/usr/bin/x -s %s %u %o\n"
      "MimeType=image/x-nikon-nef;Video/MP4;\n");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->exec, "/usr/bin/x -s %s %u %o");
  EXPECT_EQ(entry->mime_types, (std::vector<std::string>{"image/x-nikon-nef", "video/mp4"}));
  // This entry has no MimeType line, so it yields nothing even though its command is complete.
  EXPECT_FALSE(ParseThumbnailerEntry("[Thumbnailer Entry]\nExec=/usr/bin/x %i %o\n").has_value());

  // Keys are extensions in small letters without the dot, so *.NEF is found under "nef". README*
  // and *.[ch] are dropped, leaving two.
  const auto types = ParseMimeGlobs(
      "# comment\n50:video/mp4:*.mp4\n60:video/x-other:*.mp4\n50:image/x-nikon-nef:*.NEF\n"
      "50:text/x-readme:README*\n50:application/x-c:*.[ch]\n");
  EXPECT_EQ(types.at("mp4"), "video/x-other");  // the higher weight
  EXPECT_EQ(types.at("nef"), "image/x-nikon-nef");
  EXPECT_EQ(types.size(), 2u);  // no pattern but "*.ext" is taken

  // The space in the file name must not split the argument, whereas runs of spaces in the command
  // itself only separate words. %u gives a file URI with the space as %20, quotes group without
  // being passed on, and %% becomes one percent sign.
  struct Case {
    std::string exec;
    std::vector<std::string> argv;
  } cases[] = {
      {"/usr/bin/t -s %s %i %o", {"/usr/bin/t", "-s", "256", "/m/a b.nef", "/t/o.png"}},
      {"t --uri=%u \"%o\" 100%%", {"t", "--uri=file:///m/a%20b.nef", "/t/o.png", "100%"}},
      {"  t   %i  ", {"t", "/m/a b.nef"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThumbnailerArgv(c.exec, "/m/a b.nef", "/t/o.png", 256), c.argv) << c.exec;
}

TEST(Thumbnailers, ProgramRunsWithoutAShellAndIsStoppedWhenSlow) {
  testing::TempDir dir;
  // A raw photo's stand-in: a PNG under a name no decoder here is asked to read, holding shell syntax.
  const std::string input = dir.folder() + "it's a \"raw\" $(touch " + dir.folder() + "pwned).nef";
  testing::WriteFile(input, EncodePng(testing::Quadrants(300, 150)));
  Thumbnailers t;
  // The tables are filled by hand, so the test doesn't depend on the thumbnailers installed on the
  // machine. For() goes from the extension to a type and from the type to an entry; "a.NEF" checks
  // that letter case doesn't matter.
  t.types = {{"nef", "image/x-nikon-nef"}};
  t.entries = {{"", "cp %i %o", {"image/x-nikon-nef"}}};
  const ThumbnailerEntry* copy = t.For("a.NEF");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(t.For("a.txt"), nullptr);
  // cp hands over the 300 x 150 PNG unchanged, ignoring the wanted size. The 256 x 128 result
  // therefore shows that Make() scales the program's output itself.
  const MadePreview made = t.Make(*copy, input);
  ASSERT_EQ(made.state, PreviewState::kMade);
  EXPECT_EQ(made.width, 256);
  EXPECT_EQ(made.height, 128);
  // Had a shell expanded the file name, its touch command would have created this file.
  EXPECT_FALSE(std::filesystem::exists(dir.folder() + "pwned"));

  const ThumbnailerEntry slow{"", "sleep 30", {}};
  // The bound of 10 seconds leaves room for a busy machine yet stays far below the 30 the program
  // would sleep. A steady clock keeps changes to the system time out of the measurement.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(t.Make(slow, input, 300).state, PreviewState::kNotPicture);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // killed, not waited for
  // `false` exits at once with a failure and writes no output, which must end in the same state as
  // a program that was stopped.
  const ThumbnailerEntry failing{"", "false %i %o", {}};
  EXPECT_EQ(t.Make(failing, input).state, PreviewState::kNotPicture);
}

}  // namespace
}  // namespace quelstor
