// A name index beside an index pair, through whole search runs. The input is the item file,
// "\n--prt--\n", the folder file, "\n--dbn--\n", then index bytes, used two ways:
//  - as the name index itself, its record of the pair set to the files as written and every check
//    made anew, so that the search believes whatever structure the bytes have: the run must not
//    fault, must stay linear, and may only make a search read less (every hit found through it is a
//    hit of the plain read);
//  - as damage to the true index of the pair (built here by the real builder): wherever the bytes
//    differ from it, outside the record of the pair, they replace it. Whole or damaged, that index
//    must find every hit of the plain read and nothing else, in the same order.
// A seed made from a real pair and its index therefore starts the second use at "no damage".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_folders.h"
#include "core/display_format.h"
#include "core/registry.h"
#include "format/name_index_format.h"
#include "indexing/name_index_builder.h"
#include "scratch_folder.h"
#include "search/search_run.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

namespace {

constexpr char kRealName[] = "fuzzaaaaaaaaa";

const std::string& Folder() {
  return quelstor::fuzz::ScratchFolder();
}

void Write(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

quelstor::PairFileStamp StampOfPath(const std::string& path) {
  quelstor::PairFileStamp s;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    quelstor::StampOf(fd, s);
    close(fd);
  }
  return s;
}

uint64_t GetU64(const std::string& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

void SetU64(std::string& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

void PutStamps(std::string& index, const quelstor::PairFileStamp& items,
               const quelstor::PairFileStamp& folders) {
  size_t at = 8;
  for (const auto* s : {&items, &folders}) {
    SetU64(index, at, s->size);
    SetU64(index, at + 8, s->inode);
    SetU64(index, at + 16, static_cast<uint64_t>(s->mtime_ns));
    at += 24;
  }
}

// Makes every check of `index` fit its bytes, as far as its header's counts lay out sections that fit
// the file; the header's own check last.
void Recheck(std::string& index) {
  using quelstor::NameIndexCheck;
  const size_t h = quelstor::kNameIndexHeaderBytes;
  if (index.size() < h) return;
  const uint64_t blocks = GetU64(index, 64), folders = GetU64(index, 72), step = GetU64(index, 80);
  const uint64_t entries = GetU64(index, 88);
  const uint64_t room = index.size() - h;
  if (step != 0 && blocks < room / 16 && folders / step < room / 8 && entries < room / 24) {
    const uint64_t samples = folders / step + (folders % step != 0);
    const uint64_t b = h, s = b + 16 * (blocks + 1), d = s + 8 * samples, p = d + 24 * entries;
    if (p <= index.size()) {
      const uint64_t postings = index.size() - p;
      for (uint64_t i = 0; i < entries; ++i) {
        const size_t e = d + 24 * i;
        const uint64_t from = GetU64(index, e + 8),
                       to = i + 1 < entries ? GetU64(index, e + 24 + 8) : postings;
        if (from <= to && to <= postings)
          SetU64(index, e + 16, NameIndexCheck(index.data() + p + from, to - from));
      }
      SetU64(index, quelstor::kNameIndexChecksAt, NameIndexCheck(index.data() + b, s - b));
      SetU64(index, quelstor::kNameIndexChecksAt + 8, NameIndexCheck(index.data() + s, d - s));
      SetU64(index, quelstor::kNameIndexChecksAt + 16, NameIndexCheck(index.data() + d, p - d));
    }
  }
  SetU64(index, h - 8, NameIndexCheck(index.data(), h - 8));
}

// The index the writer would have written beside these files: the item file's lines, the header
// line first, and the start of every folder line.
std::string TrueIndex(const std::string& items_path, std::string_view items, std::string_view folders) {
  quelstor::NameIndexBuilder builder;
  builder.Lines(0, std::string(items));
  for (size_t at = 0; at < folders.size();) {
    const size_t nl = folders.find('\n', at);
    const size_t end = nl == std::string_view::npos ? folders.size() : nl + 1;
    builder.Folder(at, folders.substr(at, end - at));
    at = end;
  }
  const std::string tmp = items_path + ".dbn-build";
  const int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  const std::string dir = Folder();
  if (builder.Write(fd, tmp, StampOfPath(dir + kRealName + ".dbt"), StampOfPath(dir + kRealName + ".prt")))
    std::abort();
  close(fd);
  std::ifstream in(tmp, std::ios::binary);
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(tmp.c_str());
  return out;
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

struct Run {
  quelstor::SearchOutcome out;
  std::vector<std::string> hits;
};

Run Search(const quelstor::PreparedSearch& prepared) {
  static const quelstor::UiText texts;
  static const quelstor::TableWords words(texts);
  quelstor::TSearchDatabaseRow row;
  row.Checked = true;
  row.RealName = kRealName;
  std::vector<quelstor::TSearchDatabaseRow> rows{row};
  Collect sink;
  Run r;
  r.out = quelstor::RunSearch(prepared, rows, Folder(), words, {}, sink);
  r.hits = std::move(sink.hits);
  return r;
}

// A piece of the name on the line that runs past the middle of the item file, so that some searches
// narrow to where the names are.
std::string PieceOfAName(std::string_view items) {
  const size_t line = items.find('\n', items.size() / 2);
  if (line == std::string_view::npos) return {};
  const size_t sep = items.find(quelstor::kFieldSep, line);
  if (sep == std::string_view::npos) return {};
  std::string piece;
  for (size_t i = sep + quelstor::kFieldSep.size(); i < items.size() && piece.size() < 10; ++i) {
    const char c = items[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      break;
    piece.push_back(c);
  }
  return piece.size() >= 3 ? piece : std::string();
}

// A piece of the folder path on the line that runs past the middle of the folder file, so that some
// path words narrow to where their folders' items are.
std::string PieceOfAPath(std::string_view folders) {
  const size_t line = folders.find('\n', folders.size() / 2);
  if (line == std::string_view::npos) return {};
  const size_t sep = folders.find(quelstor::kFieldSep, line);
  if (sep == std::string_view::npos) return {};
  std::string piece;
  for (size_t i = sep + quelstor::kFieldSep.size(); i < folders.size() && piece.size() < 8; ++i) {
    const char c = folders[i];
    if (c == '\r' || c == '\n' || c == '<' || c == '>' || c == ' ') break;
    piece.push_back(c);
  }
  return piece.size() >= 3 ? piece : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut1 = input.find("\n--prt--\n");
  if (cut1 == std::string_view::npos) return 0;
  const size_t cut2 = input.find("\n--dbn--\n", cut1 + 9);
  if (cut2 == std::string_view::npos) return 0;
  const std::string dir = Folder();
  const std::string dbt = dir + kRealName + ".dbt", prt = dir + kRealName + ".prt";
  const std::string dbn = quelstor::NameIndexPath(dir, kRealName);
  const std::string_view items = input.substr(0, cut1), folders = input.substr(cut1 + 9, cut2 - cut1 - 9);
  Write(dbt, items);
  Write(prt, folders);
  const quelstor::PairFileStamp item_stamp = StampOfPath(dbt), folder_stamp = StampOfPath(prt);
  const std::string_view tail = input.substr(cut2 + 9);

  std::string believed(tail);
  if (believed.size() >= quelstor::kNameIndexHeaderBytes) {
    PutStamps(believed, item_stamp, folder_stamp);
    Recheck(believed);
  }
  const std::string whole = TrueIndex(dbt, items, folders);
  std::string damaged = whole;
  // The record of the pair and the header's check are this run's own: a seed's are stale.
  const size_t header_check = quelstor::kNameIndexHeaderBytes - 8;
  for (size_t i = 0; i < damaged.size() && i < tail.size(); ++i)
    if (i < 8 || (i >= 56 && i < header_check) || i >= header_check + 8) damaged[i] = tail[i];

  // Texts, and whether letter case counts (the piece of a name as written, through its exact-case lists).
  std::vector<std::pair<std::string, bool>> texts{{"abc", false},
                                                  {"*.txt <d>", false},
                                                  {"holiday 123 // rep", false},
                                                  {"x?yz*", false},
                                                  {"<abc>", false}};
  if (std::string piece = PieceOfAName(items); !piece.empty()) {
    texts.emplace_back(piece, false);
    texts.emplace_back("*" + piece + "*", true);
  }
  if (std::string piece = PieceOfAPath(folders); !piece.empty()) texts.emplace_back("<" + piece + ">", false);
  std::vector<quelstor::PreparedSearch> searches;
  std::vector<Run> plain;
  for (const auto& [text, sensitive] : texts) {
    quelstor::SearchOptions o;
    o.text = text;
    o.sensitive = sensitive;
    auto prepared = quelstor::PrepareSearch(o);
    if (!prepared) std::abort();
    prepared->use_name_index = false;
    plain.push_back(Search(*prepared));
    // The read split over two cores hands out what the read on one does, damage and all.
    prepared->scan_threads = 2;
    const Run split = Search(*prepared);
    if (plain.back().out.errors.empty() && (!split.out.errors.empty() || split.hits != plain.back().hits ||
                                            split.out.skipped_lines != plain.back().out.skipped_lines))
      std::abort();
    prepared->scan_threads = 0;
    prepared->use_name_index = true;
    searches.push_back(std::move(*prepared));
  }
  Write(dbn, believed);
  for (size_t q = 0; q < searches.size(); ++q) {
    const Run r = Search(searches[q]);
    if (plain[q].out.errors.empty() && r.out.narrowed > 0) {
      std::vector<std::string> a = r.hits, b = plain[q].hits;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (!std::includes(b.begin(), b.end(), a.begin(), a.end())) std::abort();
    }
  }
  // The true index, then the damaged one: exactly the plain read's hits, and no error it has not.
  // Where the plain read finds the pair damaged nothing is compared: the index may rightly keep a
  // search from ever reaching the damage.
  const std::string* indexes[] = {&whole, &damaged};
  for (const std::string* index : indexes) {
    Write(dbn, *index);
    for (size_t q = 0; q < searches.size(); ++q) {
      const Run r = Search(searches[q]);
      if (plain[q].out.errors.empty() && (!r.out.errors.empty() || r.hits != plain[q].hits)) std::abort();
    }
  }
  return 0;
}
