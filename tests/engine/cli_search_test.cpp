// qel search end to end, in-process, on a program folder holding hand-made index files:
// Photos (8 entries) and Music (2) are indexed, Empty has no items and is not searched by default.
#include <gtest/gtest.h>

#include <sstream>

#include "core/display_format.h"
#include "qel.h"
#include "test_support.h"

namespace quelstor {
namespace {

struct QelRun {
  int rc;
  std::string out, err;
};

class QelSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : std::filesystem::directory_iterator(QUELSTOR_FIXTURES "/search/databases"))
      testing::WriteFile(home_.path() / "databases" / e.path().filename(), testing::ReadFile(e.path()));
  }
  QelRun Qel(std::vector<std::string> args) {
    std::ostringstream out, err;
    args.insert(args.begin(), {"--home", home_.folder(), "search"});
    int rc = cli::QelMain(args, "/nonexistent/", out, err, false);
    return {rc, out.str(), err.str()};
  }
  testing::TempDir home_;
};

TEST_F(QelSearch, PrintsPathsInTheGridsOrderAcrossDatabases) {
  QelRun r = Qel({"jpg"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "/media/disk/photos/Canon/IMG_0001.JPG\n/media/disk/photos/Canon/IMG_0002.jpg\n"
      "/media/disk/photos/Nikon/DSC_0003.jpg\n/media/disk/photos/Nikon/link.jpg\n/srv/music/cover.jpg\n");
  EXPECT_EQ(r.err, "");
  // Folders first, then by extension (".JPG" and ".jpg" level, in file order), no extension last.
  r = Qel({"--db", "Photos", "*"});
  EXPECT_EQ(r.out,
            "/media/disk/photos/Canon\n/media/disk/photos/Nikon\n/media/disk/photos/Canon/IMG_0001.JPG\n"
            "/media/disk/photos/Canon/IMG_0002.jpg\n/media/disk/photos/Nikon/DSC_0003.jpg\n"
            "/media/disk/photos/Nikon/link.jpg\n/media/disk/photos/Nikon/tab\tname.txt\n/media/disk/photos/"
            "readme\n");
  r = Qel({"--print0", "--db", "Music", "--sensitive", "cover.jpg"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, std::string("/srv/music/cover.jpg\0", 21));
}

TEST_F(QelSearch, TsvEscapesAndFilters) {
  QelRun r = Qel({"--format", "tsv", "--size", "1kb", "0", "--date", "2020-01-02", "2020-01-02", "*.txt"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // Display texts follow the C library's locale, as qel's context takes them.
  const std::string when = FormatDateTime(1578000000, DisplayFormat::FromCLocale());
  EXPECT_EQ(r.out, "tab\\tname.txt\t/media/disk/photos/Nikon/\t.txt\t10 Bytes\t" + when +
                       "\tPhotos\t10\t.txt\ta\t1578000000\n");
  r = Qel({"--db", "photosaaaaaaa", "--size", "2 KB", "4KB", "img*"});  // a RealName works as well as a title
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "/media/disk/photos/Canon/IMG_0002.jpg\n");
}

TEST_F(QelSearch, ExitStatusesAndErrors) {
  const struct {
    std::vector<std::string> args;
    int rc;
    const char* err_part;
  } cases[] = {
      {{"nothing-like-this"}, 1, ""},
      {{}, 2, "an expression is needed"},
      {{"  "}, 2, "an expression is needed"},
      {{"a", "b"}, 2, "one expression expected"},
      {{"--format", "xml", "a"}, 2, "unknown format 'xml'"},
      {{"--size", "1", "2PB", "a"}, 2, "invalid size '2PB'"},
      {{"--size", "99999999999999999999", "1", "a"}, 2, "\"99999999999999999999\" is an invalid integer"},
      {{"--date", "2020-02-30", "2020-03-01", "a"}, 2, "invalid day '2020-02-30'"},
      {{"--size", "0", "8388608TB", "a"}, 2, "\"8388608\" is an invalid integer"},  // 2^63 bytes
      {{"--date", " 2024-1-01", "2024-01-02", "a"}, 2, "invalid day ' 2024-1-01'"},
      {{"--date", "2024-01-01", "+202-01-01", "a"}, 2, "invalid day '+202-01-01'"},
      {{"--date", "2024-01-01", "2024-01-1 ", "a"}, 2, "invalid day '2024-01-1 '"},
      {{"--db", "Nope", "a"}, 2, "no database is named 'Nope'"},
      {{"--db", "Empty", "a"}, 2, "'Empty' has not been indexed"},
      {{"--bogus", "a"}, 2, "unknown option '--bogus'"},
  };
  for (const auto& c : cases) {
    QelRun r = Qel(c.args);
    EXPECT_EQ(r.rc, c.rc) << c.err_part;
    EXPECT_EQ(r.out, "") << c.err_part;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    if (c.rc == 2) {
      EXPECT_EQ(r.err.rfind("qel: ", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

TEST_F(QelSearch, DatabaseWithoutIndexFilesIsReportedAndTheOthersSearched) {
  std::filesystem::remove(home_.path() / "databases" / "photosaaaaaaa.prt");
  QelRun r = Qel({"jpg"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.out, "/srv/music/cover.jpg\n");
  EXPECT_EQ(r.err.rfind("qel: Photos: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("photosaaaaaaa.prt"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quelstor
