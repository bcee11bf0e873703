#include "search/stored_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "format/index_format.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The stored form of a name is what the index writer makes of it.
std::string Stored(std::string_view real) {
  std::string out;
  AppendRecordName(out, real);
  return out;
}

TEST(StoredPath, AQuestionMarkStandsForItselfOrForALineBreak) {
  const struct {
    std::string_view stored, real;
    bool matches;
  } kCases[] = {
      {"a?b", "a?b", true},         {"a?b", "a\nb", true},
      {"a?b", "a\rb", true},        {"a?b", "axb", false},
      {"a?b", "a\tb", false},       {"a?b", "a?bb", false},
      {"ab", "a?", false},          {"ab", "a\n", false},
      {"caf\xe9", "caf\xe9", true}, {"caf\xe9", "caf\xc3\xa9", false},
      {"??", "\r\n", true},         {"", "", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(StoredNameMatches(c.stored, c.real), c.matches) << c.stored << " / " << c.real;
  // The cases that match are those the writer could have made from the real name.
  for (const auto& c : kCases) {
    if (!c.matches) continue;
    EXPECT_EQ(Stored(c.real), c.stored);
  }
}

TEST(StoredPath, ResolvesTheRealBytesOrSaysWhyNot) {
  TempDir tmp;
  const std::string root = tmp.folder();
  for (const char* name : {"caf\xe9.txt", "line\nbreak.txt", "two\rA.txt", "two\nA.txt", "real?.txt",
                           "dir\nx/in.txt", "plain/in\r.txt"})
    WriteFile(tmp.path() / name, "x");

  using enum StoredPathOutcome;
  const struct {
    std::string stored;  // below the temporary folder
    StoredPathOutcome outcome;
    std::string real_or_at;  // kFound: the real path; otherwise the stored part that failed
    int matches = 0;
  } kCases[] = {
      {"caf\xe9.txt", kFound, "caf\xe9.txt"}, {Stored("line\nbreak.txt"), kFound, "line\nbreak.txt"},
      {"real?.txt", kFound, "real?.txt"},     {Stored("dir\nx/in.txt"), kFound, "dir\nx/in.txt"},
      {Stored("dir\nx/"), kFound, "dir\nx/"}, {Stored("plain/in\r.txt"), kFound, "plain/in\r.txt"},
      {"plain/", kFound, "plain/"},           {"two?A.txt", kAmbiguous, "two?A.txt", 2},
      {"none?.txt", kMissing, "none?.txt"},   {"absent.txt", kMissing, "absent.txt"},
      {"absent/in?.txt", kMissing, "absent"}, {"caf\xc3\xa9.txt", kMissing, "caf\xc3\xa9.txt"},
      {"dir?y/in.txt", kMissing, "dir?y"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    const ResolvedPath r = ResolveStoredPath(root + c.stored);
    EXPECT_EQ(r.outcome, c.outcome);
    if (c.outcome == kFound) {
      EXPECT_EQ(r.path, root + c.real_or_at);
    } else {
      EXPECT_EQ(r.at, root + c.real_or_at);
      EXPECT_EQ(r.matches, c.matches);
    }
  }
}

// A folder that cannot be listed is said as such, not as a disk that is not connected.
TEST(StoredPath, AFolderThatCannotBeListedIsUnreadable) {
  if (geteuid() == 0) {
    // The unprivileged run of the suite makes a skip a failure there.
    if (std::getenv("QUELSTOR_REQUIRE_UNPRIVILEGED")) FAIL() << "running as root";
    GTEST_SKIP() << "root lists every folder";
  }
  TempDir tmp;
  WriteFile(tmp.path() / "locked" / "a\nb", "x");
  ASSERT_EQ(chmod((tmp.folder() + "locked").c_str(), 0300), 0);
  const ResolvedPath r = ResolveStoredPath(tmp.folder() + "locked/a?b");
  EXPECT_EQ(r.outcome, StoredPathOutcome::kUnreadable);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_EQ(r.at, tmp.folder() + "locked/a?b");
  // The exact name needs no listing: the folder can still be passed through.
  EXPECT_EQ(ResolveStoredPath(tmp.folder() + "locked/a\nb").outcome, StoredPathOutcome::kFound);
}

}  // namespace
}  // namespace quelstor
