// The index files as any bytes, read through a whole search run: an item file and a folder file
// (the input split at the first "\n--prt--\n"), searched with a few fixed expressions. The run must
// not fault, must take time linear in the files (the fuzzer's timeout catches a re-read), and must
// either judge the pair damaged or hand out hits whose folder is a record of the folder file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/display_format.h"
#include "core/registry.h"
#include "scratch_folder.h"
#include "search/search_run.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

namespace {

const std::string& Folder() {
  return quelstor::fuzz::ScratchFolder();
}

void Write(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class Checked : public quelstor::FoundSink {
 public:
  explicit Checked(std::string_view prt) : prt_(prt) {}
  bool Found(quelstor::TFoundFile&&) override { return true; }
  bool FoundFields(const quelstor::FoundHit& hit) override {
    // The folder handed out is a line's path in the folder file.
    if (prt_.find(std::string("[///]").append(hit.folder)) == std::string_view::npos) std::abort();
    hit.Make();  // the display texts of any field must be made without a fault
    return true;
  }

 private:
  std::string_view prt_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const quelstor::UiText texts;
  static const quelstor::TableWords words(texts);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find("\n--prt--\n");
  const std::string_view dbt = input.substr(0, cut);
  const std::string_view prt = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 9);
  Write(Folder() + "fuzzaaaaaaaaa.dbt", dbt);
  Write(Folder() + "fuzzaaaaaaaaa.prt", prt);
  for (const char* text : {"*", "a", "*.txt <d>", "x // *b*"}) {
    quelstor::SearchOptions o;
    o.text = text;
    o.date_filter = true;
    o.first_date = 0;
    o.last_date = 4102444800;
    o.size_filter = true;
    o.size_min_text = "0";
    o.size_max_text = "100";
    auto prepared = quelstor::PrepareSearch(o);
    if (!prepared) std::abort();
    quelstor::TSearchDatabaseRow row;
    row.Checked = true;
    row.RealName = "fuzzaaaaaaaaa";
    std::vector<quelstor::TSearchDatabaseRow> rows{row};
    Checked sink(prt);
    quelstor::RunSearch(*prepared, rows, Folder(), words, {}, sink);
  }
  return 0;
}
