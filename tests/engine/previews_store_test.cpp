// Stored previews end to end: made while a database with the option is indexed, read back when the
// disk is gone (qel preview), reused for unchanged files, never taken from another pair's file, and
// carried by an export only when asked.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>

#include "format/index_format.h"
#include "indexing/side_files.h"
#include "picture_support.h"
#include "previews/maker/preview_maker.h"
#include "previews/previews_pass.h"
#include "previews/stored_preview.h"
#include "qel_support.h"

namespace quelstor {
namespace {

namespace fs = std::filesystem;
using testing::Qel;
using testing::TempDir;

// A card of a camera: a turned photo, a PNG with transparency, a text file named as a picture, a
// note, and a WebP in a sub-folder.
struct Card {
  TempDir dir;
  // Built from dir, so dir has to be declared first. Both folder() and root end in a slash, and
  // file names are joined to them directly.
  std::string root = dir.folder();
  Card() {
    // Orientation 6 means the stored 400 x 200 pixels must be turned a quarter to be shown
    // upright, so a preview that ignores the tag comes out wide instead of tall.
    testing::WriteFile(root + "turned.jpg", testing::JpegWithExif(testing::Quadrants(400, 200), 6));
    testing::WriteFile(root + "clear.png", testing::PngWithAlpha(64, 32));
    // The extension gets this file tried as a picture and the content makes that fail, unlike
    // notes.txt, whose extension already rules it out.
    testing::WriteFile(root + "broken.jpg", "not a picture at all\n");
    testing::WriteFile(root + "notes.txt", "shopping list\n");
    fs::create_directory(dir.path() / "sub");
    testing::WriteFile(root + "sub/green.webp", testing::WebpOf(testing::Solid(300, 300, testing::kGreen)));
  }
};

// One program folder with its databases. Changes go through the qel command line as a user would
// make them, while Find asks the library directly, so a test can tell apart answers that the
// command reports only as exit code 1.
struct Catalogue {
  TempDir home;
  std::string dbs = home.folder() + "databases/";
  // Registers the database without reading the folder; Index must follow before Find has anything
  // to look in. A failed ASSERT leaves only this helper, so the calling test still runs its next
  // step.
  void New(const std::string& title, const std::string& folder, bool previews) {
    auto run =
        Qel(home, {"new", "--title", title, "--include", folder, "--previews", previews ? "on" : "off"});
    ASSERT_EQ(run.rc, 0) << run.err;
  }
  void Index(const std::string& title) {
    auto run = Qel(home, {"index", title});
    ASSERT_EQ(run.rc, 0) << run.out << run.err;
  }
  // Files on disk are named after RealName, not the title, so tests look it up here to build
  // paths. The registry is read afresh on each call, and an unknown title fails the test and gives
  // an empty name.
  std::string RealName(const std::string& title) {
    for (const TDatabaseEntry& r : testing::RegistryRows(home))
      if (r.NameDatabase == title) return r.RealName;
    ADD_FAILURE() << "no database " << title;
    return {};
  }
  // Having no preview is a normal result, told by the answer field. Only an error of the lookup
  // itself fails the test, and then a default lookup is returned so that callers never read a
  // missing value.
  StoredPreviewLookup Find(const std::string& title, const std::string& path) {
    auto found = FindStoredPreviewAt(dbs, RealName(title), path);
    EXPECT_TRUE(found) << (found ? "" : found.error().message);
    return found ? *found : StoredPreviewLookup{};
  }
};

RgbImage ShownStored(const StoredPreviewLookup& found) {
  auto img = DecodeJpegWhole(found.jpeg);
  EXPECT_TRUE(img.has_value());
  return img ? *img : RgbImage{};
}

// Gives an empty 0 x 0 image when the file is no readable PNG, so the size checks of the caller
// fail instead of the helper.
RgbImage ReadPng(const std::string& path) {
  const std::string bytes = testing::ReadFile(path);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  RgbImage img;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return img;
  // Has to come between the two libpng calls: the first fills in the size and the file's own
  // format, and PNG_IMAGE_SIZE below depends on the format asked for. For 128 x 256 in RGB that is
  // 98304 bytes.
  png.format = PNG_FORMAT_RGB;
  img.width = int(png.width);
  img.height = int(png.height);
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means rows packed without gaps, as the buffer was sized.
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) return {};
  return img;
}

TEST(StoredPreviews, IndexingKeepsAPreviewOfEachPictureThatOutlivesItsDisk) {
  Card card;
  Catalogue cat;
  cat.New("Card", card.root, true);
  cat.Index("Card");
  ASSERT_TRUE(fs::exists(cat.dbs + cat.RealName("Card") + ".dbq"));

  StoredPreviewLookup turned = cat.Find("Card", card.root + "turned.jpg");
  ASSERT_EQ(turned.answer, StoredPreviewAnswer::kFound);
  const RgbImage img = ShownStored(turned);
  // Turning gives 200 x 400, and scaling the long side to 256 multiplies both by 0.64: 128 x 256.
  EXPECT_EQ(img.width, 128);  // 400 x 200 turned a quarter: upright
  EXPECT_EQ(img.height, 256);
  // A turn the wrong way would give the same size; the colour of a corner tells the two apart.
  EXPECT_TRUE(testing::Near(testing::Corners(img)[0], testing::kBlue));
  EXPECT_EQ(cat.Find("Card", card.root + "sub/green.webp").answer, StoredPreviewAnswer::kFound);
  EXPECT_EQ(cat.Find("Card", card.root + "clear.png").answer, StoredPreviewAnswer::kFound);
  const StoredPreviewLookup broken = cat.Find("Card", card.root + "broken.jpg");
  // In the index but without a preview, and the reason is kept in state. A path that was never
  // indexed answers kNotInIndex instead.
  EXPECT_EQ(broken.answer, StoredPreviewAnswer::kNoneStored);
  EXPECT_EQ(broken.state, PreviewState::kNotPicture);
  EXPECT_EQ(cat.Find("Card", card.root + "notes.txt").answer, StoredPreviewAnswer::kNoneStored);
  EXPECT_EQ(cat.Find("Card", card.root + "absent.jpg").answer, StoredPreviewAnswer::kNotInIndex);

  // The card goes back in its drawer: qel preview still writes the picture.
  fs::remove_all(card.dir.path() / "sub");
  fs::remove(card.root + "turned.jpg");
  TempDir out;
  auto run = Qel(cat.home,
                 {"preview", "--db", "Card", card.root + "turned.jpg", "--output", out.folder() + "t.png"});
  ASSERT_EQ(run.rc, 0) << run.err;
  const RgbImage png = ReadPng(out.folder() + "t.png");
  EXPECT_EQ(png.width, 128);
  EXPECT_EQ(png.height, 256);
  struct Case {
    std::string path;
    int rc;
  } cases[] = {{card.root + "broken.jpg", 1}, {card.root + "notes.txt", 1}, {card.root + "absent.jpg", 1}};
  // All cases share one output name, so a failed run that leaves a file behind is caught at once.
  for (const Case& c : cases) {
    auto r = Qel(cat.home, {"preview", "--db", "Card", c.path, "--output", out.folder() + "x.png"});
    EXPECT_EQ(r.rc, c.rc) << c.path << ": " << r.err;
    EXPECT_FALSE(fs::exists(out.folder() + "x.png")) << c.path;
  }
  // A picture file on disk, made now.
  testing::WriteFile(out.folder() + "now.png", testing::PngWithAlpha(20, 10));
  // Without --db the picture is read from the disk, not from a database.
  EXPECT_EQ(Qel(cat.home, {"preview", out.folder() + "now.png", "--output", out.folder() + "now-p.png"}).rc,
            0);
  // Small pictures are not enlarged: 20 pixels wide stays 20.
  EXPECT_EQ(ReadPng(out.folder() + "now-p.png").width, 20);
  EXPECT_EQ(Qel(cat.home, {"preview", card.root + "notes.txt", "--output", out.folder() + "n.png"}).rc, 1);
}

TEST(StoredPreviews, ReindexReusesUnchangedPicturesAndRemakesChangedOnes) {
  Card card;
  Catalogue cat;
  cat.New("Card", card.root, true);
  cat.Index("Card");
  // turned.jpg becomes text of the same size and keeps its time: taken as unchanged, its preview is
  // kept without reading it (a read would find no picture).
  const std::string turned = card.root + "turned.jpg";
  struct stat before;
  ASSERT_EQ(stat(turned.c_str(), &before), 0);
  testing::WriteFile(turned, std::string(size_t(before.st_size), 'x'));
  struct utimbuf times {
    before.st_atime, before.st_mtime
  };
  // Must follow the write, which sets a new time. utime stores whole seconds, so the reuse checked
  // below cannot depend on a fraction of a second.
  ASSERT_EQ(utime(turned.c_str(), &times), 0);
  // clear.png is replaced by a blue picture, one second later.
  const std::string clear = card.root + "clear.png";
  testing::WriteFile(clear, EncodePng(testing::Solid(50, 50, testing::kBlue)));
  struct utimbuf later {
    // Counted from turned.jpg's time, so the change shows even when the whole test runs within one
    // second.
    before.st_atime, before.st_mtime + 5
  };
  ASSERT_EQ(utime(clear.c_str(), &later), 0);
  cat.Index("Card");

  EXPECT_EQ(cat.Find("Card", turned).answer, StoredPreviewAnswer::kFound);
  const StoredPreviewLookup remade = cat.Find("Card", clear);
  ASSERT_EQ(remade.answer, StoredPreviewAnswer::kFound);
  // kFound would also hold for the old preview; the blue proves it was made again.
  EXPECT_TRUE(testing::Near(testing::Corners(ShownStored(remade))[1], testing::kBlue));

  // Previews turned off: the file goes at the next index.
  ASSERT_EQ(Qel(cat.home, {"edit", "Card", "--previews", "off"}).rc, 0);
  cat.Index("Card");
  EXPECT_FALSE(fs::exists(cat.dbs + cat.RealName("Card") + ".dbq"));
  // kNoFile speaks of the whole previews file, where kNoneStored speaks of one indexed file.
  EXPECT_EQ(cat.Find("Card", clear).answer, StoredPreviewAnswer::kNoFile);
}

TEST(StoredPreviews, PreviewsFileOfAnotherPairIsNotUsed) {
  Card card, other;
  Catalogue cat;
  cat.New("Card", card.root, true);
  cat.New("Other", other.root, true);
  cat.Index("Card");
  cat.Index("Other");
  // Shows that Other's own previews work first, so the refusal below can only come from the
  // swapped file.
  ASSERT_EQ(cat.Find("Other", other.root + "turned.jpg").answer, StoredPreviewAnswer::kFound);
  // Card's previews file put beside Other's pair (same record layout, other folders): refused whole.
  fs::copy_file(cat.dbs + cat.RealName("Card") + ".dbq", cat.dbs + cat.RealName("Other") + ".dbq",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(cat.Find("Other", other.root + "turned.jpg").answer, StoredPreviewAnswer::kNoFile);
  auto run = Qel(cat.home, {"preview", "--db", "Other", other.root + "turned.jpg", "--output",
                            cat.home.folder() + "o.png"});
  EXPECT_EQ(run.rc, 1);
}

// Lists the names in a zip archive, sorted so that their order inside it does not matter. The path
// stands between single quotes for the shell and must hold none itself. If unzip cannot run, the
// list is empty and the comparison fails.
std::vector<std::string> ArchiveEntries(const std::string& archive) {
  std::vector<std::string> names;
  FILE* p = popen(("unzip -Z1 '" + archive + "'").c_str(), "r");
  if (!p) return names;
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    // fgets keeps the line end, which has to go before names are compared.
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    names.push_back(s);
  }
  pclose(p);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StoredPreviews, ExportCarriesThemOnlyWhenAskedAndImportKeepsThem) {
  Card card;
  Catalogue cat;
  cat.New("Card", card.root, true);
  cat.Index("Card");
  const std::string real = cat.RealName("Card");
  TempDir out;
  ASSERT_EQ(Qel(cat.home, {"export", "--db", "Card", out.folder() + "plain.exp"}).rc, 0);
  ASSERT_EQ(Qel(cat.home, {"export", "--with-previews", "--db", "Card", out.folder() + "full.exp"}).rc, 0);
  // The .dbt and .prt files are the pair itself; .dbq holds the previews and is the only
  // difference between the two archives.
  const std::vector<std::string> plain = {"Databases.ini", real + ".dbt", real + ".prt"};
  std::vector<std::string> full = {"Databases.ini", real + ".dbq", real + ".dbt", real + ".prt"};
  std::sort(full.begin(), full.end());
  EXPECT_EQ(ArchiveEntries(out.folder() + "plain.exp"), plain);
  EXPECT_EQ(ArchiveEntries(out.folder() + "full.exp"), full);

  // Imported elsewhere, with the card unplugged: the previews are there (new inodes, same pair).
  fs::remove(card.root + "turned.jpg");
  // Two empty program folders, one for each archive, so that neither import can find files left by
  // the other.
  Catalogue there, bare;
  ASSERT_EQ(Qel(there.home, {"import", out.folder() + "full.exp"}).rc, 0);
  ASSERT_EQ(Qel(bare.home, {"import", out.folder() + "plain.exp"}).rc, 0);
  EXPECT_EQ(there.Find("Card", card.root + "turned.jpg").answer, StoredPreviewAnswer::kFound);
  EXPECT_EQ(bare.Find("Card", card.root + "turned.jpg").answer, StoredPreviewAnswer::kNoFile);
}

// Judged by the name alone, no file is opened. Case is ignored and only the text after the last
// dot counts, as a whole: h.jpg.txt and k.jpgx are refused. A dot is needed, so jpg fails, yet
// .jpg passes with nothing before it.
TEST(StoredPreviews, PictureExtensionsChooseWhatIsRead) {
  struct Case {
    const char* name;
    bool picture;
  } cases[] = {{"a.jpg", true},  {"A.JPEG", true}, {"b.Png", true},  {"c.heic", true}, {"d.tif", true},
               {"e.webp", true}, {"f.gif", true},  {"g.txt", false}, {"jpg", false},   {"h.jpg.txt", false},
               {".jpg", true},   {"i.", false},    {"j.avif", true}, {"k.jpgx", false}};
  for (const Case& c : cases) EXPECT_EQ(HasPictureExtension(c.name), c.picture) << c.name;
}

}  // namespace
}  // namespace quelstor
