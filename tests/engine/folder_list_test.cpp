// The folder file's forward cursor with kept line offsets: however far apart the folders asked for
// lie (inside the bytes already read or beyond them), each answer is the path of its own line, and a
// kept offset that is not a line start is reported as damage rather than answered from.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "format/index_format.h"
#include "search/index_reader.h"
#include "search/name_index.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::TempDir;

// A folder file of `lines` folders whose paths differ in length, and the offset of every `step`th
// line as the name index keeps them (little-endian).
struct FolderFixture {
  std::string path;
  std::vector<std::string> paths;
  std::vector<unsigned char> samples;
  std::vector<uint64_t> line_at;

  FolderFixture(const std::string& dir, int lines, uint64_t step) : path(dir + "/f.prt") {
    std::string bytes;
    for (int i = 0; i < lines; ++i) {
      line_at.push_back(bytes.size());
      paths.push_back("/disk/" + std::string(static_cast<size_t>(i % 23), 'x') + std::to_string(i) + "/");
      bytes += std::to_string(i) + std::string(kFieldSep) + paths.back() + "\r\n";
    }
    for (uint64_t k = 0; k * step < line_at.size(); ++k)
      for (int b = 0; b < 8; ++b) samples.push_back(static_cast<unsigned char>(line_at[k * step] >> (8 * b)));
    std::ofstream(path, std::ios::binary) << bytes;
  }
  FolderSamples Samples(uint64_t step) const { return {samples.data(), samples.size() / 8, step}; }
};

TEST(FolderList, SparseFoldersFoundWithinAndBeyondTheBytesRead) {
  TempDir dir;
  constexpr uint64_t kStep = 16;
  // Some 800 KB: several of the cursor's blocks.
  const FolderFixture f(dir.path().string(), 20000, kStep);
  struct Case {
    const char* what;
    std::vector<int64_t> numbers;
  } cases[] = {
      {"every folder", {}},
      {"a few lines apart, inside one block", {0, 3, 40, 41, 90, 200, 333, 334, 1000}},
      {"just past a kept line, then on one", {17, 33, 48, 64, 65, 1599, 1600}},
      {"blocks apart", {5, 4000, 9000, 9001, 15555, 19999}},
      {"the same folder twice", {7, 7, 500, 500}},
  };
  for (int i = 0; i < 20000; ++i) cases[0].numbers.push_back(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = FolderList::Load(f.path);
    ASSERT_TRUE(list) << list.error().message;
    list->UseSamples(f.Samples(kStep));
    for (int64_t n : c.numbers) {
      std::string_view path;
      ASSERT_EQ(list->PathOf(n, path), FolderList::Answer::kFound) << n << " " << list->error();
      ASSERT_EQ(path, f.paths[static_cast<size_t>(n)]) << n;
    }
    EXPECT_TRUE(list->Finish()) << list->error();
  }
}

TEST(FolderList, AKeptOffsetOffALineStartIsDamage) {
  TempDir dir;
  constexpr uint64_t kStep = 16;
  FolderFixture f(dir.path().string(), 20000, kStep);
  // Kept line 2 (folder 32) points one byte into its line: near the start, where the cursor's first
  // block already holds it, and kept line 1000 (folder 16000), far beyond it.
  for (uint64_t k : {uint64_t{2}, uint64_t{1000}}) {
    SCOPED_TRACE(k);
    FolderFixture g = f;
    const uint64_t wrong = g.line_at[k * kStep] + 1;
    for (int b = 0; b < 8; ++b) g.samples[8 * k + b] = static_cast<unsigned char>(wrong >> (8 * b));
    auto list = FolderList::Load(g.path);
    ASSERT_TRUE(list);
    list->UseSamples(g.Samples(kStep));
    std::string_view path;
    ASSERT_EQ(list->PathOf(1, path), FolderList::Answer::kFound);
    EXPECT_EQ(list->PathOf(static_cast<int64_t>(k * kStep) + 3, path), FolderList::Answer::kDamaged);
    EXPECT_NE(list->error().find("does not fit"), std::string::npos) << list->error();
  }
}

}  // namespace
}  // namespace quelstor
