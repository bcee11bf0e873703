// One search of one database, the way bench_scan_access.sh asks for it: how the item file is read
// (read: pread into a reused buffer; map: the whole file mapped; windows: mapped, each 8 MB window
// made present in one call and let go after), on one core or two, with or without the name index.
// Prints the hits' paths on stdout (pipe them into wc -l, as qel's would be) and on stderr one line:
// wall seconds, CPU seconds (user + system), peak resident KB, hits.
//
// usage: scan_access_bench DATABASES_FOLDER REALNAME read|map|windows 1|2 index|noindex QUERY
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/registry.h"
#include "search/search_run.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

using namespace quelstor;

namespace {

class PathPrinter : public FoundSink {
 public:
  bool Found(TFoundFile&&) override { return true; }
  bool FoundFields(const FoundHit& hit) override {
    line_.assign(hit.folder).append(hit.name).push_back('\n');
    std::fwrite(line_.data(), 1, line_.size(), stdout);
    ++hits;
    return true;
  }
  long hits = 0;

 private:
  std::string line_;
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s DATABASES_FOLDER REALNAME read|map|windows 1|2 index|noindex QUERY\n",
                 argv[0]);
    return 2;
  }
  static char out_buf[1 << 16];
  std::setvbuf(stdout, out_buf, _IOFBF, sizeof out_buf);
  const auto start = std::chrono::steady_clock::now();
  std::string folder = argv[1];
  if (folder.back() != '/') folder.push_back('/');
  SearchOptions o;
  o.text = argv[6];
  auto prepared = PrepareSearch(o);
  if (!prepared) return 2;
  const std::string access = argv[3];
  prepared->item_access = access == "map"       ? ItemAccess::kMap
                          : access == "windows" ? ItemAccess::kMapWindows
                                                : ItemAccess::kRead;
  prepared->scan_threads = std::atoi(argv[4]);
  prepared->use_name_index = std::strcmp(argv[5], "index") == 0;
  UiText texts;
  TableWords words(texts);
  TSearchDatabaseRow row;
  row.Checked = true;
  row.RealName = row.NameDatabase = argv[2];
  std::vector<TSearchDatabaseRow> rows{row};
  PathPrinter sink;
  const SearchOutcome out = RunSearch(*prepared, rows, folder, words, {}, sink);
  std::fflush(stdout);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  std::fprintf(stderr, "%.4f %.4f %ld %ld\n", wall, Seconds(ru.ru_utime) + Seconds(ru.ru_stime), ru.ru_maxrss,
               sink.hits);
  return out.errors.empty() ? 0 : 1;
}
