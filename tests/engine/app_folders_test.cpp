#include "core/app_folders.h"

#include <gtest/gtest.h>

#include <sstream>

#include "qel.h"
#include "test_support.h"

namespace quelstor {
namespace {

// Without --home: a portable copy (a databases folder beside the executable) keeps its catalogue
// there; otherwise the XDG data folder, from XDG_DATA_HOME when it is absolute, else from HOME.
TEST(AppFolders, DefaultProgramFolderFollowsPortableCopyThenXdg) {
  testing::TempDir exe;
  const std::string bin = exe.folder() + "bin";
  std::filesystem::create_directories(bin);
  struct Case {
    const char* name;
    bool portable;
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"plain build tree", false, nullptr, "/home/ana", "/home/ana/.local/share/quelstor/"},
      {"XDG_DATA_HOME set", false, "/data/ana", "/home/ana", "/data/ana/quelstor/"},
      {"XDG_DATA_HOME with its slash", false, "/data/ana/", "/home/ana", "/data/ana/quelstor/"},
      {"relative XDG_DATA_HOME is ignored", false, "rel/data", "/home/ana",
       "/home/ana/.local/share/quelstor/"},
      {"portable copy wins", true, "/data/ana", "/home/ana", bin + "/"},
      {"no HOME: the executable's folder", false, nullptr, nullptr, bin + "/"},
  };
  for (const Case& c : cases) {
    if (c.portable) std::filesystem::create_directories(bin + "/databases");
    EXPECT_EQ(DefaultProgramFolder(bin, c.xdg, c.home), c.expected) << c.name;
    std::filesystem::remove_all(bin + "/databases");
  }
}

// A databases *file* beside the executable is no portable copy.
TEST(AppFolders, DatabasesFileIsNoPortableCopy) {
  testing::TempDir exe;
  testing::WriteFile(exe.path() / "databases", "x");
  EXPECT_EQ(DefaultProgramFolder(exe.folder(), "/x", "/home/ana"), "/x/quelstor/");
}

TEST(AppFolders, ProgramFolderIsCreatedWithItsParents) {
  testing::TempDir root;
  const std::string deep = root.folder() + "a/b/c/";
  EXPECT_FALSE(MakeProgramFolder(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_FALSE(MakeProgramFolder(deep));  // already there

  testing::WriteFile(root.path() / "file", "x");
  Status blocked = MakeProgramFolder(root.folder() + "file/sub/");
  ASSERT_TRUE(blocked);
  EXPECT_NE(blocked->message.find("file/sub"), std::string::npos) << blocked->message;
}

// lang/ of the program folder wins; without it an installed copy's share/quelstor/lang/ is used.
TEST(AppFolders, InstalledLanguagesServeWhenTheProgramFolderHasNone) {
  testing::TempDir prefix, home;
  std::filesystem::create_directories(prefix.path() / "bin");
  std::filesystem::create_directories(prefix.path() / "share/quelstor/lang");
  AppFolders f = AppFolders::FromProgramFolder(home.folder());
  UseInstalledLanguages(f, prefix.folder() + "bin");
  EXPECT_EQ(f.language, prefix.folder() + "share/quelstor/lang/");

  std::filesystem::create_directories(home.path() / "lang");
  AppFolders own = AppFolders::FromProgramFolder(home.folder());
  UseInstalledLanguages(own, prefix.folder() + "bin");
  EXPECT_EQ(own.language, home.folder() + "lang/");
}

// qel --home DIR works on a folder that does not exist yet; --help names the folder in use.
TEST(AppFolders, QelCreatesHomeAndNamesItInHelp) {
  testing::TempDir root;
  const std::string home = root.folder() + "new/home";
  std::ostringstream out, err;
  EXPECT_EQ(cli::QelMain({"--home", home, "list"}, "/nonexistent/", out, err, false), 0) << err.str();
  EXPECT_TRUE(std::filesystem::is_directory(home));

  std::ostringstream help, help_err;
  EXPECT_EQ(cli::QelMain({"--home", home, "--help"}, "/nonexistent/", help, help_err, false), 0);
  EXPECT_NE(help.str().find("Program folder in use: " + home + "/"), std::string::npos) << help.str();

  std::ostringstream version, version_err;
  EXPECT_EQ(cli::QelMain({"--version"}, "/nonexistent/", version, version_err, false), 0);
  EXPECT_EQ(version.str().rfind("qel ", 0), 0u) << version.str();
}

}  // namespace
}  // namespace quelstor
