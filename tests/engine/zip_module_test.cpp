// The ZIP module: found from the executable's folder, and a clear refusal naming what is missing when
// it or libzip cannot be loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "transfer/zip_library.h"
#include "transfer_support.h"

namespace quelstor {
namespace {

namespace fs = std::filesystem;
using testing::Quoted;
using testing::ReadFile;
using testing::Shell;
using testing::TempDir;
using testing::TransferHome;
using testing::WriteFile;

TEST(ZipModule, TheProgramsFindItFromTheirOwnFolder) {
  auto lib = LoadZipLibrary();
  ASSERT_TRUE(lib) << lib.error().message;
  auto again = LoadZipLibraryFrom(ZipModuleFolder());
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*lib, *again);
}

// Each case puts (or not) a file at the module's path in an empty folder; the refusal must name the
// module or the library the loader could not find.
TEST(ZipModule, ARefusalNamesWhatCouldNotBeLoaded) {
  const std::string real = ReadFile(ZipModulePath(ZipModuleFolder()));
  ASSERT_FALSE(real.empty());
  // The real module with its libzip dependency renamed to a library that exists nowhere.
  std::string without_libzip = real;
  size_t renamed = 0;
  for (size_t at = 0; (at = without_libzip.find("libzip.so", at)) != std::string::npos; ++renamed)
    without_libzip.replace(at, 6, "libzqx");
  ASSERT_GT(renamed, 0u) << "the module does not name libzip.so";
  // A library that loads but is not the module: libzip itself.
  auto lib = LoadZipLibrary();
  ASSERT_TRUE(lib) << lib.error().message;
  Dl_info libzip{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>((*lib)->open), &libzip), 0);

  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    std::string expected;  // "$" stands for the module's path
  } cases[] = {
      {"no module", false, "", "cannot load the ZIP library: the module $ is missing"},
      {"not a library", true, "not an ELF file\n", "$"},
      {"libzip missing", true, without_libzip, "libzqx.so"},
      {"another library", true, ReadFile(libzip.dli_fname), "the module $ belongs to another build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = ZipModulePath(dir.folder());
    if (c.present) WriteFile(path, c.bytes);
    auto refused = LoadZipLibraryFrom(dir.folder());
    ASSERT_FALSE(refused);
    const std::string& message = refused.error().message;
    std::string expected = c.expected;
    if (size_t at = expected.find('$'); at != std::string::npos) expected.replace(at, 1, path);
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    EXPECT_EQ(message.rfind("cannot load the ZIP library: ", 0), 0u) << message;
  }
}

// A qel installed without its module: an export fails with the module's path on stderr and leaves
// no archive, and a search does not need the module at all.
TEST(ZipModule, QelWithoutTheModuleSaysSoOnExport) {
  TransferHome h;
  h.Register(1);
  TempDir install;
  fs::create_directories(install.path() / "bin");
  const fs::path qel = install.path() / "bin" / "qel";
  fs::copy_file(fs::path(QUELSTOR_BIN_DIR) / "qel", qel);
  const fs::path module_from_bin = fs::relative(ZipModuleFolder(), QUELSTOR_BIN_DIR);
  const std::string module =
      ZipModulePath((install.path() / "bin" / module_from_bin).lexically_normal().string());
  ASSERT_FALSE(fs::exists(module));

  const std::string archive = install.folder() + "out.exp";
  const std::string err = install.folder() + "err.txt";
  const std::string qel_home = Quoted(qel.string()) + " --home " + Quoted(h.home.folder());
  EXPECT_NE(Shell(qel_home + " export --all " + Quoted(archive) + " 2>" + Quoted(err)), 0);
  EXPECT_NE(ReadFile(err).find("the module " + module + " is missing"), std::string::npos) << ReadFile(err);
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(Shell(qel_home + " search f1 >/dev/null 2>" + Quoted(err)), 0) << ReadFile(err);
}

}  // namespace
}  // namespace quelstor
