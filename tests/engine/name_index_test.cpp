// The name index only decides which parts of the item file a search reads; it must never change a
// hit or its order. Catalogues written by the real writer, searched both ways and compared: the
// queries of the other search tests and random ones (fixed seeds) built from pieces of the names.
#include "search/name_index.h"
#include "shell/table_words.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "format/name_index_format.h"
#include "indexing/index_writer.h"
#include "search/search_run.h"
#include "shell/ui_text.h"
#include "test_support.h"

namespace quelstor {
namespace {

using testing::TempDir;

// The hits in the order the run hands them out (before any sorting), every field that leaves it.
class InOrder : public FoundSink {
 public:
  bool Found(TFoundFile&&) override { return true; }
  bool FoundFields(const FoundHit& hit) override {
    hits.push_back(std::string(hit.folder) + "|" + std::string(hit.name) + "|" + hit.type + "|" +
                   std::string(hit.size) + "|" + std::string(hit.modified) + "|" + std::string(hit.database));
    return true;
  }
  std::vector<std::string> hits;
};

struct Both {
  SearchOutcome with, without;
  std::vector<std::string> hits_with, hits_without;
};

struct Searched {
  SearchOutcome out;
  std::vector<std::string> hits;
};

Searched Search(const std::string& folder, const std::vector<std::string>& real_names, const SearchOptions& o,
                bool use_name_index) {
  UiText texts;
  auto prepared = PrepareSearch(o);
  EXPECT_TRUE(prepared.ok());
  prepared->use_name_index = use_name_index;
  std::vector<TSearchDatabaseRow> rows;
  for (const auto& rn : real_names) {
    TSearchDatabaseRow r;
    r.Checked = true;
    r.RealName = rn;
    r.NameDatabase = rn;
    rows.push_back(r);
  }
  InOrder sink;
  Searched run;
  run.out = RunSearch(*prepared, rows, folder, TableWords(texts), {}, sink);
  run.hits = std::move(sink.hits);
  return run;
}

Both SearchBothWays(const std::string& folder, const std::vector<std::string>& real_names,
                    const SearchOptions& o) {
  Both b;
  Searched with = Search(folder, real_names, o, true), without = Search(folder, real_names, o, false);
  b.with = with.out;
  b.without = without.out;
  b.hits_with = std::move(with.hits);
  b.hits_without = std::move(without.hits);
  return b;
}

const char* const kWords[] = {"holiday", "Canon", "NIKON", "report", "Invoice",     "été",   "ÉTÉ",
                              "draft",   "a|b",   "x*y",   "q?z",    "back\\slash", "photo", "Été"};
const char* const kExts[] = {".jpg", ".JPG", ".txt", ".Txt", "", ".tar.gz", ".mp3"};

// A catalogue of `n` entries through the writer, with names that hold every kind of byte the
// matcher treats specially, and numbers that make most pieces rare.
std::vector<std::string> WriteCatalogue(const std::string& folder, const std::string& real_name, int n,
                                        uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](auto& table) { return table[rng() % (sizeof(table) / sizeof(table[0]))]; };
  IndexFileWriter w;
  EXPECT_FALSE(w.Open(folder + real_name + ".dbt", folder + real_name + ".prt"));
  std::vector<std::string> names;
  int folder_no = 0;
  std::string path = "/data/";
  w.FolderRecord(0, path);
  for (int i = 0; i < n; ++i) {
    if (rng() % 40 == 0) {
      path = "/data/" + std::string(pick(kWords)) + "_" + std::to_string(rng() % 1000) + "/";
      w.FolderRecord(++folder_no, path);
    }
    std::string name =
        std::string(pick(kWords)) + (rng() % 2 ? "-" : " ") + std::to_string(rng() % 100000) + pick(kExts);
    if (rng() % 50 == 0) name = pick(kWords);  // short and repeated names
    if (rng() % 200 == 0) name += "\r\nline";  // written as "??"
    const bool dir = rng() % 10 == 0;
    w.ItemRecord(folder_no, name, dir ? 'f' : 'a', dir ? 0 : rng() % 5000000, 1000000000 + rng() % 600000000);
    names.push_back(name);
  }
  EXPECT_FALSE(w.Close());
  return names;
}

// Every query of the other search tests, and the shapes that matter here.
const char* const kFixedQueries[] = {"jpg",
                                     "*.jpg",
                                     "txt",
                                     "zzz",
                                     "*",
                                     "Canon",
                                     "canon nikon",
                                     "peter doc // mike jpg",
                                     "*.jpg <Canon> <Nikon>",
                                     "<Program Files>",
                                     "*.txt <>",
                                     "a> <b>",
                                     "x <sys> <SYS>",
                                     "*.jpg <Canon> // *.jpg <Nikon>",
                                     "a|b",
                                     "*report*",
                                     "*\xC3\x89T\xC3\x89*",
                                     "caf?",
                                     "**?is???t**",
                                     "a*.*",
                                     "*a|b*",
                                     "\\*",
                                     "a\\|b",
                                     "a*b*c",
                                     "IMG_0001",
                                     "readme",
                                     "mailhost",
                                     "report 1234",
                                     "ÉTÉ",
                                     "été",
                                     "holiday-4",
                                     "*.JPG <data>",
                                     "back\\\\slash",
                                     "x\\*y",
                                     "q\\?z",
                                     "REPORT 77",
                                     "nikon // canon 123",
                                     "holiday??2*",
                                     "*7.mp3",
                                     "invoice 99 <invoice>",
                                     "line"};

TEST(NameIndex, NeverChangesAHitOrItsOrder) {
  TempDir dir;
  const std::string folder = dir.folder();
  const auto names_a = WriteCatalogue(folder, "aaaaaaaaaaaaa", 12000, 7);
  const auto names_b = WriteCatalogue(folder, "bbbbbbbbbbbbb", 3000, 8);
  ASSERT_TRUE(std::filesystem::exists(folder + "aaaaaaaaaaaaa.dbn"));
  const std::vector<std::string> real_names{"aaaaaaaaaaaaa", "bbbbbbbbbbbbb"};

  std::vector<SearchOptions> queries;
  for (const char* q : kFixedQueries)
    for (bool sensitive : {false, true}) {
      SearchOptions o;
      o.text = q;
      o.sensitive = sensitive;
      queries.push_back(o);
    }
  // Random pieces of names, with their letters' case changed, wildcards around them, two terms or
  // two groups, a path word, the date or size filter.
  std::mt19937 rng(20261215);
  auto vary = [&](std::string p) {
    for (char& c : p) {
      if (rng() % 3 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c == ' ' || c == '\r' || c == '\n') c = '?';
    }
    return p;
  };
  auto piece = [&](const std::string& n) {
    const size_t from = rng() % n.size();
    return vary(n.substr(from, 1 + rng() % 9));
  };
  for (int i = 0; i < 300; ++i) {
    const std::string& n = names_a[rng() % names_a.size()];
    const std::string& m = names_a[rng() % names_a.size()];
    SearchOptions o;
    o.sensitive = rng() % 3 == 0;
    switch (rng() % 7) {
      case 0:
        o.text = piece(n);
        break;
      case 1:
        o.text = "*" + piece(n) + "*";
        break;
      case 2:
        o.text = piece(n) + " " + piece(n);
        break;
      case 3:
        o.text = piece(n) + " // " + piece(m);
        break;
      case 4:
        o.text = piece(n) + " <" + std::string(rng() % 2 ? "data" : "oto_") + ">";
        break;
      case 5:
        o.text = vary(n.substr(0, 3 + rng() % 6)) + (rng() % 2 ? "*" : "?*");
        break;
      case 6:
        o.text = n.find(' ') == std::string::npos ? vary(n) : "*" + vary(n.substr(n.find(' ') + 1));
        break;
    }
    if (rng() % 10 == 0) {
      o.size_filter = true;
      o.size_min_text = "1";
      o.size_max_text = "2000";
      o.size_min_unit = o.size_max_unit = 1;
    }
    queries.push_back(o);
  }
  int narrowed = 0, with_hits = 0;
  for (const auto& o : queries) {
    const Both b = SearchBothWays(folder, real_names, o);
    ASSERT_EQ(b.hits_with, b.hits_without) << "query \"" << o.text << "\" sensitive " << o.sensitive;
    EXPECT_EQ(b.with.found, b.without.found);
    EXPECT_TRUE(b.with.errors.empty() && b.without.errors.empty()) << o.text;
    EXPECT_EQ(b.without.narrowed, 0);
    narrowed += b.with.narrowed;
    with_hits += !b.hits_with.empty() && b.with.narrowed > 0;
  }
  // The comparison means something only if many searches did go through the index, finding things.
  EXPECT_GT(narrowed, static_cast<int>(queries.size()) / 2);
  EXPECT_GT(with_hits, 60);
  (void)names_b;
}

// A pair replaced by another writer (an import, an older build) keeps its old name index beside it
// until the next indexing: it no longer fits, so the search reads the whole file and finds the new
// names. A file cut short, holding other bytes or written in the older layout is not used either.
TEST(NameIndex, AnIndexThatDoesNotFitItsPairIsNotUsed) {
  TempDir dir;
  const std::string folder = dir.folder();
  WriteCatalogue(folder, "ccccccccccccc", 5000, 3);
  SearchOptions o;
  o.text = "findme";
  // Same bytes as the writer gives, but a new file: another inode and time.
  IndexFileWriter w;
  ASSERT_FALSE(w.Open(folder + "other.dbt", folder + "other.prt"));
  w.FolderRecord(0, "/new/");
  w.ItemRecord(0, "findme.txt", 'a', 1, 1);
  ASSERT_FALSE(w.Close());
  const std::string keep = testing::ReadFile(folder + "ccccccccccccc.dbn");
  for (const char* ext : {".dbt", ".prt"})
    std::filesystem::rename(folder + "other" + ext, folder + "ccccccccccccc" + ext);
  auto b = SearchBothWays(folder, {"ccccccccccccc"}, o);
  EXPECT_EQ(b.hits_with, (std::vector<std::string>{"/new/|findme.txt|a|1|1|ccccccccccccc"}));
  EXPECT_EQ(b.with.narrowed, 0);

  const auto names = WriteCatalogue(folder, "ddddddddddddd", 5000, 3);
  const std::string good = testing::ReadFile(folder + "ddddddddddddd.dbn");
  o.text = names[1234].substr(0, names[1234].find('.'));
  const auto reference = SearchBothWays(folder, {"ddddddddddddd"}, o);
  ASSERT_EQ(reference.with.narrowed, 1) << o.text;
  ASSERT_FALSE(reference.hits_with.empty());
  for (const std::string& bad : {good.substr(0, good.size() - 1), good + "x", std::string(kNameIndexMagic),
                                 "QELNIDX1" + good.substr(8), keep}) {
    testing::WriteFile(folder + "ddddddddddddd.dbn", bad);
    auto r = SearchBothWays(folder, {"ddddddddddddd"}, o);
    EXPECT_EQ(r.with.narrowed, 0);
    EXPECT_EQ(r.hits_with, reference.hits_without);
  }
}

// The folder paths of hits far into a large folder file come from kept offsets: the jumps land on
// the right lines, and a folder file damaged where the search reads is still reported.
TEST(NameIndex, FolderPathsComeFromKeptOffsetsAndDamageThereIsReported) {
  TempDir dir;
  const std::string folder = dir.folder();
  IndexFileWriter w;
  ASSERT_FALSE(w.Open(folder + "eeeeeeeeeeeee.dbt", folder + "eeeeeeeeeeeee.prt"));
  for (int f = 0; f < 3000; ++f) {
    w.FolderRecord(f, "/f" + std::to_string(f) + "/");
    for (int i = 0; i < 5; ++i) w.ItemRecord(f, "n" + std::to_string(f * 5 + i) + ".txt", 'a', 1, 1);
  }
  ASSERT_FALSE(w.Close());
  SearchOptions o;
  o.text = "n14999.";
  auto b = SearchBothWays(folder, {"eeeeeeeeeeeee"}, o);
  EXPECT_EQ(b.with.narrowed, 1);
  EXPECT_EQ(b.hits_with, (std::vector<std::string>{"/f2999/|n14999.txt|a|1|1|eeeeeeeeeeeee"}));
  EXPECT_EQ(b.hits_with, b.hits_without);

  // Same length, so the file keeps its size; its time and the index's record of it are put back.
  std::string prt = testing::ReadFile(folder + "eeeeeeeeeeeee.prt");
  struct stat before;
  ASSERT_EQ(stat((folder + "eeeeeeeeeeeee.prt").c_str(), &before), 0);
  const size_t at = prt.find("2999[///]");
  prt.replace(at, 4, "2998");
  {
    std::fstream f(folder + "eeeeeeeeeeeee.prt", std::ios::in | std::ios::out | std::ios::binary);
    f.write(prt.data(), static_cast<std::streamsize>(prt.size()));
  }
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder + "eeeeeeeeeeeee.prt").c_str(), times, 0), 0);
  b = SearchBothWays(folder, {"eeeeeeeeeeeee"}, o);
  EXPECT_EQ(b.with.narrowed, 1);
  EXPECT_TRUE(b.hits_with.empty());
  ASSERT_EQ(b.with.errors.size(), 1u);
  EXPECT_NE(b.with.errors[0].message.find("eeeeeeeeeeeee.prt"), std::string::npos)
      << b.with.errors[0].message;
  EXPECT_EQ(b.without.errors.size(), 1u);
}

uint64_t GetU64(const std::string& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

void SetU64(std::string& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// A name index file taken apart, for rewriting it the way a damaged or a wrong writer would.
struct IndexParts {
  std::string header, blocks, samples;
  struct Entry {
    uint32_t key, count;
    uint64_t check;
    std::string list;
  };
  std::vector<Entry> entries;

  explicit IndexParts(const std::string& file) {
    const uint64_t blocks_n = GetU64(file, 64), folders = GetU64(file, 72), step = GetU64(file, 80);
    const uint64_t n = GetU64(file, 88);
    size_t at = kNameIndexHeaderBytes;
    header = file.substr(0, at);
    blocks = file.substr(at, 16 * (blocks_n + 1));
    at += blocks.size();
    samples = file.substr(at, 8 * ((folders + step - 1) / step));
    at += samples.size();
    const size_t postings = at + kNameIndexEntryBytes * n;
    for (uint64_t i = 0; i < n; ++i, at += kNameIndexEntryBytes) {
      const uint64_t from = GetU64(file, at + 8);
      const uint64_t to = i + 1 < n ? GetU64(file, at + kNameIndexEntryBytes + 8) : file.size() - postings;
      entries.push_back(Entry{static_cast<uint32_t>(GetU64(file, at) & 0xFFFFFFFF),
                              static_cast<uint32_t>(GetU64(file, at) >> 32), GetU64(file, at + 16),
                              file.substr(postings + from, to - from)});
    }
  }

  // The file again, its directory and header counts fitting the lists. Which checks are made anew:
  // 0 none, 1 the lists', 2 the sections' too, 3 the header's too (a wholly consistent file).
  std::string Join(int recheck) const {
    std::string directory, postings;
    for (const Entry& e : entries) {
      std::string d(kNameIndexEntryBytes, '\0');
      SetU64(d, 0, uint64_t{e.count} << 32 | e.key);
      SetU64(d, 8, postings.size());
      SetU64(d, 16, recheck >= 1 ? NameIndexCheck(e.list.data(), e.list.size()) : e.check);
      directory += d;
      postings += e.list;
    }
    std::string h = header;
    SetU64(h, 88, entries.size());
    SetU64(h, 96, postings.size());
    if (recheck >= 2) {
      const std::string* sections[] = {&blocks, &samples, &directory};
      for (int i = 0; i < 3; ++i)
        SetU64(h, kNameIndexChecksAt + 8 * i, NameIndexCheck(sections[i]->data(), sections[i]->size()));
    }
    if (recheck >= 3)
      SetU64(h, kNameIndexHeaderBytes - 8, NameIndexCheck(h.data(), kNameIndexHeaderBytes - 8));
    return h + blocks + samples + directory + postings;
  }

  Entry* Find(uint32_t key) {
    for (Entry& e : entries)
      if (e.key == key) return &e;
    return nullptr;
  }
};

// The part before the extension of the first name from `i` on that is a plain query (letters, digits
// and "-" only): a rare piece, its hits in a few blocks around entry i.
std::string PlainStem(const std::vector<std::string>& names, size_t i) {
  for (;; ++i) {
    const std::string stem = names.at(i).substr(0, names[i].find('.'));
    if (stem.size() > 6 && std::all_of(stem.begin(), stem.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        }))
      return stem;
  }
}

// The case "Damaged name index": a flipped byte in any section of a real index, searched for pieces
// of names far into the file. Each search must find exactly what the plain read finds, and a flip
// before the postings must be seen at open (the index is not used at all).
TEST(NameIndex, AFlippedByteAnywhereNeverCostsAHit) {
  TempDir dir;
  const std::string folder = dir.folder(), rn = "fffffffffffff", path = folder + rn + ".dbn";
  const auto names = WriteCatalogue(folder, rn, 6000, 11);
  const std::string good = testing::ReadFile(path);
  auto stem = [&](size_t i) { return PlainStem(names, i); };
  std::vector<SearchOptions> queries(2);
  queries[0].text = stem(4321);
  queries[1].text = stem(2500) + " // " + stem(5900);
  std::vector<Searched> reference;
  for (const auto& o : queries) {
    reference.push_back(Search(folder, {rn}, o, false));
    ASSERT_FALSE(reference.back().hits.empty()) << o.text;
    ASSERT_EQ(Search(folder, {rn}, o, true).out.narrowed, 1) << o.text;
  }

  const IndexParts parts(good);
  const size_t blocks = kNameIndexHeaderBytes, samples = blocks + parts.blocks.size(),
               directory = samples + parts.samples.size(),
               postings = directory + kNameIndexEntryBytes * parts.entries.size();
  const struct {
    const char* name;
    size_t begin, end;
    bool seen_at_open;
  } sections[] = {{"header", 0, blocks, true},
                  {"blocks", blocks, samples, true},
                  {"samples", samples, directory, true},
                  {"directory", directory, postings, true},
                  {"postings", postings, good.size(), false}};
  size_t flips = 0;
  for (const auto& sec : sections) {
    ASSERT_LT(sec.begin, sec.end) << sec.name;
    // Every byte of the header; elsewhere both ends and 60 places spread over the section.
    std::vector<size_t> at;
    const size_t len = sec.end - sec.begin;
    for (size_t i = 0; i < len; ++i)
      if (sec.begin == 0 || i < 8 || len - i <= 8 || i % std::max<size_t>(1, len / 60) == 0)
        at.push_back(sec.begin + i);
    for (size_t pos : at) {
      std::string bad = good;
      bad[pos] = static_cast<char>(bad[pos] ^ (1 << (pos % 8)));
      testing::WriteFile(path, bad);
      ++flips;
      for (size_t q = 0; q < queries.size(); ++q) {
        const Searched r = Search(folder, {rn}, queries[q], true);
        ASSERT_EQ(r.hits, reference[q].hits) << sec.name << " byte " << pos << " query " << queries[q].text;
        EXPECT_TRUE(r.out.errors.empty()) << sec.name << " byte " << pos;
        if (sec.seen_at_open) {
          EXPECT_EQ(r.out.narrowed, 0) << sec.name << " byte " << pos;
        }
      }
    }
  }
  EXPECT_GT(flips, 300u);
}

// Lists that lie with a sound structure: every list of a query's trigrams swapped with another list of
// the same length and count (only the lists' own checks can tell), or cut down to name only the first
// block, the directory and header rewritten to fit, with more and more of the checks made anew. Each
// is found out; only a file whose every check was made anew for the lie (the last rows, which show
// that the lie does cost hits) is believed.
TEST(NameIndex, AListThatLiesIsFoundOut) {
  TempDir dir;
  const std::string folder = dir.folder(), rn = "ggggggggggggg", path = folder + rn + ".dbn";
  const auto names = WriteCatalogue(folder, rn, 6000, 12);
  const std::string good = testing::ReadFile(path);
  SearchOptions o;
  o.text = PlainStem(names, 5000);
  const Searched reference = Search(folder, {rn}, o, false);
  ASSERT_FALSE(reference.hits.empty());
  ASSERT_EQ(Search(folder, {rn}, o, true).out.narrowed, 1);

  std::vector<uint32_t> keys;
  for (size_t i = 0; i + 3 <= o.text.size(); ++i) keys.push_back(TrigramKey(o.text.data() + i));
  auto swapped = [&] {
    IndexParts p(good);
    int n = 0;
    for (uint32_t key : keys) {
      IndexParts::Entry* e = p.Find(key);
      for (IndexParts::Entry& other : p.entries)
        if (e && &other != e && other.count == e->count && other.list.size() == e->list.size() &&
            other.list != e->list && std::find(keys.begin(), keys.end(), other.key) == keys.end()) {
          std::swap(other.list, e->list);
          ++n;
          break;
        }
    }
    EXPECT_GT(n, 0);
    return p;
  };
  auto cut = [&] {
    IndexParts p(good);
    for (uint32_t key : keys) {
      IndexParts::Entry* e = p.Find(key);
      EXPECT_NE(e, nullptr);
      if (!e) continue;
      e->count = 1;
      e->list = std::string(1, '\0');  // block 0
    }
    return p;
  };
  const struct {
    const char* name;
    IndexParts parts;
    int recheck;
    bool found_out;
  } cases[] = {{"swapped", swapped(), 0, true},
               {"cut to one block", cut(), 0, true},
               {"cut, lists' checks made anew", cut(), 1, true},
               {"cut, sections' checks made anew", cut(), 2, true},
               {"swapped, every check made anew", swapped(), 3, false},
               {"cut, every check made anew", cut(), 3, false}};
  for (const auto& c : cases) {
    testing::WriteFile(path, c.parts.Join(c.recheck));
    const Searched r = Search(folder, {rn}, o, true);
    EXPECT_TRUE(r.out.errors.empty()) << c.name;
    if (c.found_out) {
      EXPECT_EQ(r.out.narrowed, 0) << c.name;
      EXPECT_EQ(r.hits, reference.hits) << c.name;
    } else {
      EXPECT_EQ(r.out.narrowed, 1) << c.name;
      EXPECT_LT(r.hits.size(), reference.hits.size()) << c.name;
    }
  }
  // Taken apart and joined again unchanged, the file is as written: the rewriting is faithful.
  EXPECT_EQ(IndexParts(good).Join(0), good);
}

// A FIFO, a link (even to a good index) or a folder in place of the name index: the search neither
// waits nor follows it, and finds every hit by reading the whole item file. A hang ends the test
// binary at the alarm.
TEST(NameIndex, ANameIndexThatIsNotARegularFileIsNotUsed) {
  TempDir dir;
  const std::string folder = dir.folder(), rn = "hhhhhhhhhhhhh", path = folder + rn + ".dbn";
  const auto names = WriteCatalogue(folder, rn, 3000, 13);
  std::filesystem::rename(path, folder + "elsewhere.dbn");
  SearchOptions o;
  o.text = PlainStem(names, 2000);
  const Searched reference = Search(folder, {rn}, o, false);
  ASSERT_FALSE(reference.hits.empty());
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"link to a good index", [&] { std::filesystem::create_symlink(folder + "elsewhere.dbn", path); }},
      {"folder", [&] { std::filesystem::create_directory(path); }}};
  for (const auto& c : cases) {
    std::filesystem::remove(path);
    c.make();
    alarm(30);
    const Searched r = Search(folder, {rn}, o, true);
    alarm(0);
    EXPECT_EQ(r.out.narrowed, 0) << c.name;
    EXPECT_TRUE(r.out.errors.empty()) << c.name;
    EXPECT_EQ(r.hits, reference.hits) << c.name;
  }
  // The same index as a regular file is used: the cases above failed on what the file is, not on it.
  std::filesystem::remove(path);
  std::filesystem::rename(folder + "elsewhere.dbn", path);
  const Searched r = Search(folder, {rn}, o, true);
  EXPECT_EQ(r.out.narrowed, 1);
  EXPECT_EQ(r.hits, reference.hits);
}

}  // namespace
}  // namespace quelstor
