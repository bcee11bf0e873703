// Replays inputs through a fuzz target without libFuzzer, so the ordinary build (gcc, sanitizers)
// runs every seed and every crash sample once and a fault found by fuzzing stays found.
//
// usage: <target>_replay SEEDS [SAMPLES...]
// Every regular file of each folder is handed to LLVMFuzzerTestOneInput once, in name order (after
// LLVMFuzzerInitialize, when the target defines it). SEEDS must hold at least one file: a replay of
// nothing would pass without testing anything. A SAMPLES folder may be missing or empty (no crash
// kept yet). A fault ends the process as it would under the fuzzer (abort, sanitizer report); the
// line naming the input comes first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

bool Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  std::fprintf(stderr, "Running: %s (%zu bytes)\n", file.c_str(), bytes.size());
  // A buffer of exactly the input's size, so that a sanitizer sees a read past its end.
  const auto data = std::make_unique<uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data.get());
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SEEDS [SAMPLES...]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> inputs = FilesIn(argv[1]);
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: the seed folder %s is missing or holds no file\n", argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const std::vector<fs::path> samples = FilesIn(argv[i]);
    inputs.insert(inputs.end(), samples.begin(), samples.end());
  }
  for (const fs::path& file : inputs)
    if (!Replay(file)) return 1;
  std::fprintf(stderr, "replay: %zu inputs, no fault\n", inputs.size());
  return 0;
}
