// A name index as any bytes beside an index pair, through whole search runs. The input is the item
// file, "\n--prt--\n", the folder file, "\n--dbn--\n", the name index; the index's record of the pair
// is set to the files as written, so that the search does use the bytes. The run must not fault, must
// stay linear, and an index may only make a search read less: without damage in the pair, every hit
// found through it is a hit of the plain read.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/display_format.h"
#include "core/registry.h"
#include "indexing/name_index_format.h"
#include "search/search_run.h"
#include "shell/ui_text.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char templ[] = "/tmp/quelstor-fuzz-XXXXXX";
    return std::string(mkdtemp(templ)) + "/";
  }();
  return folder;
}

void Write(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PutStamp(std::string& index, size_t at, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  const uint64_t v[3] = {static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_ino),
                         static_cast<uint64_t>(int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec)};
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < 8; ++i) index[at + 8 * f + i] = static_cast<char>(v[f] >> (8 * i));
}

class Collect : public quelstor::FoundSink {
 public:
  bool Found(quelstor::TFoundFile&&) override { return true; }
  bool FoundFields(const quelstor::FoundHit& hit) override {
    hits.push_back(std::string(hit.folder) + "|" + std::string(hit.name) + "|" + std::string(hit.size));
    return true;
  }
  std::vector<std::string> hits;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const quelstor::UiText texts;
  static const quelstor::DisplayFormat fmt;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut1 = input.find("\n--prt--\n");
  if (cut1 == std::string_view::npos) return 0;
  const size_t cut2 = input.find("\n--dbn--\n", cut1 + 9);
  if (cut2 == std::string_view::npos) return 0;
  const std::string dir = Folder();
  const std::string dbt = dir + "fuzzaaaaaaaaa.dbt", prt = dir + "fuzzaaaaaaaaa.prt";
  Write(dbt, input.substr(0, cut1));
  Write(prt, input.substr(cut1 + 9, cut2 - cut1 - 9));
  std::string index(input.substr(cut2 + 9));
  if (index.size() >= 56) {
    PutStamp(index, 8, dbt);
    PutStamp(index, 32, prt);
  }
  Write(quelstor::NameIndexPath(dir, "fuzzaaaaaaaaa"), index);
  for (const char* text : {"abc", "*.txt <d>", "holiday 123 // rep", "x?yz*"}) {
    quelstor::SearchOptions o;
    o.text = text;
    auto prepared = quelstor::PrepareSearch(o);
    if (!prepared) std::abort();
    quelstor::TSearchDatabaseRow row;
    row.Checked = true;
    row.RealName = "fuzzaaaaaaaaa";
    Collect with, without;
    std::vector<quelstor::TSearchDatabaseRow> rows{row};
    const auto a = quelstor::RunSearch(*prepared, rows, dir, texts, fmt, {}, with);
    prepared->use_name_index = false;
    const auto b = quelstor::RunSearch(*prepared, rows, dir, texts, fmt, {}, without);
    if (!b.errors.empty() || a.narrowed == 0) continue;
    std::sort(with.hits.begin(), with.hits.end());
    std::sort(without.hits.begin(), without.hits.end());
    if (!std::includes(without.hits.begin(), without.hits.end(), with.hits.begin(), with.hits.end()))
      std::abort();
  }
  return 0;
}
