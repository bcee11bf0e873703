#include <gtest/gtest.h>

#include <sstream>

#include "qel_support.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::Qel;
using testing::QelRun;
TEST(QelList, TsvGivesTheCheckStateAndThe24Fields) {
  testing::TempDir home;
  testing::WriteFile(home.path() / "databases" / "Databases.ini",
                     testing::ReadFile(QUELSTOR_FIXTURES "/registry/Databases.ini"));
  auto r = Qel(home.folder(), {"list", "--format", "tsv"});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::count(rows[0].begin(), rows[0].end(), '\t'), 24);
  EXPECT_EQ(rows[0].rfind("True\t1\tQueued\tPhotos 2019\t", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("False\t2\t\tM\xC3\xBAsica\t", 0), 0u) << rows[1];
}

TEST(QelList, TableShowsTheGridColumnsAligned) {
  testing::TempDir home;
  testing::WriteFile(home.path() / "databases" / "Databases.ini",
                     testing::ReadFile(QUELSTOR_FIXTURES "/registry/Databases.ini"));
  auto r = Qel(home.folder(), {"list"});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::istringstream lines(r.out);
  std::string header, first, second;
  std::getline(lines, header), std::getline(lines, first), std::getline(lines, second);
  EXPECT_NE(header.find("Database"), std::string::npos);
  EXPECT_NE(header.find("ID <Disk>"), std::string::npos);
  EXPECT_NE(first.find("Photos 2019"), std::string::npos);
  // "Database" starts at the same character in every line (Música has a two-byte letter).
  auto col = [](const std::string& s, const std::string& what) {
    size_t bytes = s.find(what), chars = 0;
    for (size_t i = 0; i < bytes; ++i) chars += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return chars;
  };
  EXPECT_EQ(col(header, "Included Folder"), col(first, "/media/disk/photos;"));
  EXPECT_EQ(col(header, "Included Folder"), col(second, "/srv/m"));
}

TEST(QelList, EmptyHomeAndBadUsage) {
  testing::TempDir home;
  auto r = Qel(home.folder(), {"list", "--format", "tsv"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "databases")) << "reading creates no folder";
  EXPECT_EQ(Qel(home.folder(), {"list", "--format", "xml"}).rc, 2);
  EXPECT_EQ(Qel(home.folder(), {"frobnicate"}).rc, 2);
  auto help = Qel(home.folder(), {"list", "--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_NE(help.out.find("--format"), std::string::npos);
}

}  // namespace
}  // namespace quelstor
