// qel search end to end, in-process, on a program folder holding hand-made index files:
// Photos (8 entries) and Music (2) are indexed, Empty has no items and is not searched by default.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "browser/folder_listing.h"
#include "browser/folder_tree.h"
#include "core/display_format.h"
#include "core/registry.h"
#include "core/registry_update.h"
#include "printed_hits.h"
#include "qel_support.h"
#include "search/hit_export.h"
#include "search/search_run.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"
#include "terminal_text.h"
#include "test_support.h"
#include "text_table.h"

namespace quelstor {
namespace {

class QelSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : std::filesystem::directory_iterator(QUELSTOR_FIXTURES "/search/databases"))
      testing::WriteFile(home_.path() / "databases" / e.path().filename(), testing::ReadFile(e.path()));
  }
  testing::QelRun Qel(std::vector<std::string> args) {
    args.insert(args.begin(), "search");
    return testing::Qel(home_, std::move(args));
  }
  testing::TempDir home_;
};

TEST_F(QelSearch, PrintsPathsInTheGridsOrderAcrossDatabases) {
  testing::QelRun r = Qel({"jpg"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "/media/disk/photos/Canon/IMG_0001.JPG\n/media/disk/photos/Canon/IMG_0002.jpg\n"
      "/media/disk/photos/Nikon/DSC_0003.jpg\n/media/disk/photos/Nikon/link.jpg\n/srv/music/cover.jpg\n");
  EXPECT_EQ(r.err, "");
  // Folders first, then by extension (".JPG" and ".jpg" level, in file order), no extension last.
  r = Qel({"--db", "Photos", "*"});
  EXPECT_EQ(r.out,
            "/media/disk/photos/Canon\n/media/disk/photos/Nikon\n/media/disk/photos/Canon/IMG_0001.JPG\n"
            "/media/disk/photos/Canon/IMG_0002.jpg\n/media/disk/photos/Nikon/DSC_0003.jpg\n"
            "/media/disk/photos/Nikon/link.jpg\n/media/disk/photos/Nikon/tab\tname.txt\n/media/disk/photos/"
            "readme\n");
  r = Qel({"--print0", "--db", "Music", "--sensitive", "cover.jpg"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, std::string("/srv/music/cover.jpg\0", 21));
}

TEST_F(QelSearch, TsvEscapesAndFilters) {
  testing::QelRun r =
      Qel({"--format", "tsv", "--size", "1kb", "0", "--date", "2020-01-02", "2020-01-02", "*.txt"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // Display texts follow the C library's locale, as qel's context takes them.
  const std::string when = FormatDateTime(1578000000, DisplayFormat::FromCLocale());
  EXPECT_EQ(r.out, "tab\\tname.txt\t/media/disk/photos/Nikon/\t.txt\t10 Bytes\t" + when +
                       "\tPhotos\t10\t.txt\ta\t1578000000\n");
  r = Qel({"--db", "photosaaaaaaa", "--size", "2 KB", "4KB", "img*"});  // a RealName works as well as a title
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "/media/disk/photos/Canon/IMG_0002.jpg\n");
}

TEST_F(QelSearch, ExitStatusesAndErrors) {
  const struct {
    std::vector<std::string> args;
    int rc;
    const char* err_part;
  } cases[] = {
      {{"nothing-like-this"}, 1, ""},
      {{}, 2, "an expression is needed"},
      {{"  "}, 2, "an expression is needed"},
      {{"a", "b"}, 2, "one expression expected"},
      {{"--format", "xml", "a"}, 2, "unknown format 'xml'"},
      {{"--size", "1", "2PB", "a"}, 2, "invalid size '2PB'"},
      {{"--size", "99999999999999999999", "1", "a"}, 2, "\"99999999999999999999\" is an invalid integer"},
      {{"--date", "2020-02-30", "2020-03-01", "a"}, 2, "invalid day '2020-02-30'"},
      {{"--size", "0", "8388608TB", "a"}, 2, "\"8388608\" is an invalid integer"},  // 2^63 bytes
      {{"--date", " 2024-1-01", "2024-01-02", "a"}, 2, "invalid day ' 2024-1-01'"},
      {{"--date", "2024-01-01", "+202-01-01", "a"}, 2, "invalid day '+202-01-01'"},
      {{"--date", "2024-01-01", "2024-01-1 ", "a"}, 2, "invalid day '2024-01-1 '"},
      {{"--db", "Nope", "a"}, 2, "no database is named 'Nope'"},
      {{"--db", "Empty", "a"}, 2, "'Empty' has not been indexed"},
      {{"--bogus", "a"}, 2, "unknown option '--bogus'"},
      {{"--limit", "-1", "a"}, 2, "invalid limit '-1'"},
      {{"--limit", "x", "a"}, 2, "invalid limit 'x'"},
      {{"--limit", "+3", "a"}, 2, "invalid limit '+3'"},
      {{"--limit", "3 ", "a"}, 2, "invalid limit '3 '"},
      {{"--limit", "", "a"}, 2, "invalid limit ''"},
      {{"--limit", "99999999999999999999", "a"}, 2, "invalid limit '99999999999999999999'"},
      {{"a", "--limit"}, 2, "--limit needs a number"},
  };
  for (const auto& c : cases) {
    testing::QelRun r = Qel(c.args);
    EXPECT_EQ(r.rc, c.rc) << c.err_part;
    EXPECT_EQ(r.out, "") << c.err_part;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    if (c.rc == 2) {
      EXPECT_EQ(r.err.rfind("qel: ", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

TEST_F(QelSearch, DatabaseWithoutIndexFilesIsReportedAndTheOthersSearched) {
  // Still registered, so not deleted meanwhile: a database that lost a file is damaged.
  for (const char* file : {"photosaaaaaaa.prt", "photosaaaaaaa.dbt"}) {
    const auto path = home_.path() / "databases" / file;
    const std::string bytes = testing::ReadFile(path);
    std::filesystem::remove(path);
    testing::QelRun r = Qel({"jpg"});
    EXPECT_EQ(r.rc, 2) << file;
    EXPECT_EQ(r.out, "/srv/music/cover.jpg\n") << file;
    EXPECT_EQ(r.err.rfind("qel: Photos: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    testing::WriteFile(path, bytes);
  }
}

// Runs `read` and fails the test when it has not returned within 10 s. From then on the FIFO at
// `fifo` is opened for writing and closed again every 10 ms, which lets a reader that waits for a
// writer on it go on (to an end of file): a reader that blocks fails the test instead of hanging the
// suite.
template <class Read>
void WithinTenSeconds(const std::string& what, const std::filesystem::path& fifo, Read read) {
  std::atomic<bool> done{false}, late{false};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done) {
      if (std::chrono::steady_clock::now() >= deadline) {
        late = true;
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  read();
  done = true;
  watchdog.join();
  EXPECT_FALSE(late) << what << ": waited on the FIFO";
}

// Whatever takes the place of a catalogue file (a FIFO that nobody writes, a link to a good copy, a
// folder) is an error naming that file, at once, for every reader of it; it is never waited on nor
// followed, and nothing is written over it.
TEST_F(QelSearch, AnythingButARegularFileInPlaceOfACatalogueFileIsAnErrorNamingIt) {
  const auto databases = home_.path() / "databases";
  enum Reader { kSearch, kList, kUpdate, kTree, kListing };
  const struct {
    const char* file;
    Reader reader;
  } cases[] = {
      {"Databases.ini", kSearch},     {"Databases.ini", kList},        {"Databases.ini", kUpdate},
      {"photosaaaaaaa.prt", kSearch}, {"photosaaaaaaa.prt", kTree},    {"photosaaaaaaa.prt", kListing},
      {"photosaaaaaaa.dbt", kSearch}, {"photosaaaaaaa.dbt", kListing},
  };
  const char* const reader_names[] = {"qel search", "qel list", "registry update", "folder tree",
                                      "folder listing"};
  enum Kind { kFifo, kLink, kFolder };
  const char* const kind_names[] = {"FIFO", "symbolic link", "folder"};
  UiText texts;
  for (const auto& c : cases) {
    for (Kind kind : {kFifo, kLink, kFolder}) {
      const std::string what =
          std::string(c.file) + " as a " + kind_names[kind] + ", " + reader_names[c.reader];
      const auto path = databases / c.file;
      const std::string bytes = testing::ReadFile(path);
      std::filesystem::remove(path);
      if (kind == kFifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << what;
      }
      if (kind == kLink) {
        testing::WriteFile(home_.path() / "elsewhere" / c.file, bytes);
        std::filesystem::create_symlink(home_.path() / "elsewhere" / c.file, path);
      }
      if (kind == kFolder) std::filesystem::create_directory(path);

      std::string error;  // what the reader said
      WithinTenSeconds(what, path, [&] {
        switch (c.reader) {
          case kSearch: {
            testing::QelRun r = Qel({"jpg"});
            EXPECT_EQ(r.rc, 2) << what;
            // The other databases are still searched when the registry could be read.
            EXPECT_EQ(r.out, std::string(c.file) == "Databases.ini" ? "" : "/srv/music/cover.jpg\n") << what;
            error = r.err;
            break;
          }
          case kList: {
            testing::QelRun r = testing::Qel(home_, {"list"});
            EXPECT_EQ(r.rc, 2) << what;
            error = r.err;
            break;
          }
          case kUpdate: {
            bool changed = false;
            auto load = UpdateDataBases(databases.string() + "/", TableWords(texts), [&](auto&) {
              changed = true;
              return Status();
            });
            EXPECT_FALSE(changed) << what << ": the change must not be made on an empty registry";
            if (!load) error = load.error().message;
            break;
          }
          case kTree: {
            auto tree = LoadFolderTree(databases.string() + "/", "photosaaaaaaa");
            if (!tree) error = tree.error().message;
            break;
          }
          case kListing: {
            auto rows = ListFolder(databases.string() + "/", "photosaaaaaaa", "Photos", "/media/disk/photos/",
                                   TableWords(texts));
            if (!rows) error = rows.error().message;
            break;
          }
        }
      });
      EXPECT_NE(error.find(c.file), std::string::npos) << what << ": " << error;
      EXPECT_NE(error.find(std::string("it is a ") + kind_names[kind]), std::string::npos)
          << what << ": " << error;
      // Still there as it was: not replaced by a reader or a writer.
      struct stat st;
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << what;
      EXPECT_TRUE(kind == kFifo   ? S_ISFIFO(st.st_mode)
                  : kind == kLink ? S_ISLNK(st.st_mode)
                                  : S_ISDIR(st.st_mode))
          << what;
      std::filesystem::remove(path);
      testing::WriteFile(path, bytes);
    }
  }
}

}  // namespace
}  // namespace quelstor

namespace quelstor {
namespace {

// One order rule: qel's printed order and the window's list after a search (FoundFileList) agree on
// random hits with many keys that differ only in letter case, blank or odd extensions and folders.
TEST_F(QelSearch, PrintsInTheResultsListsOrderForAnyMixOfExtensions) {
  std::mt19937 rng(13);
  const std::vector<std::string> exts = {".jpg",    ".JPG",  ".Jpg", ".txt", ".a",  ".",
                                         ".tar.gz", "",      ".ZZ",  ".~~~", ".~~", ".Folder",
                                         ". x",     ".\x01", ".b",   ".B",   ".~"};
  const char types[] = {'a', 'a', 'a', 'A', 'f', 'F'};
  std::string dbt = ";Databases - NOT EDIT - v.2020\r\n", prt;
  for (int folder = 0; folder < 40; ++folder) {
    prt += std::to_string(folder) + "[///]/r/d" + std::to_string(folder) + "/\r\n";
    for (int i = 0; i < 60; ++i) {
      const std::string name = "n" + std::to_string(rng() % 1000) + exts[rng() % exts.size()];
      dbt += std::to_string(folder) + "[///]" + name + "[///]" + types[rng() % 6] + "[///]" +
             std::to_string(rng() % 100000) + "[///]" + std::to_string(1500000000 + rng() % 1000000) + "\r\n";
    }
  }
  const auto databases = home_.path() / "databases";
  testing::WriteFile(databases / "photosaaaaaaa.dbt", dbt);
  testing::WriteFile(databases / "photosaaaaaaa.prt", prt);

  UiText texts;
  TSearchDatabaseRow row;
  row.Checked = true;
  row.RealName = "photosaaaaaaa";
  row.NameDatabase = "Photos";
  std::vector<TSearchDatabaseRow> rows{row};
  FoundFileList list;
  SearchOptions o;
  o.text = "*";
  auto outcome = RunSearch(*PrepareSearch(o), rows, databases.string() + "/", TableWords(texts), {}, list);
  ASSERT_TRUE(outcome.errors.empty());
  ASSERT_EQ(list.rows.size(), 2400u);

  std::string paths, tsv;
  for (const auto& f : list.rows) {
    paths += f.Folder + f.Name + "\n";
    tsv += cli::TsvEscape(f.Name) + "\t" + cli::TsvEscape(f.Folder) + "\t" + cli::TsvEscape(f.ExtensionKey) +
           "\n";
  }
  // The first line that differs, rather than two pages of text.
  auto first_difference = [](const std::string& got, const std::string& want) {
    std::istringstream g(got), w(want);
    std::string a, b;
    for (int line = 1;; ++line) {
      const bool more_g = static_cast<bool>(std::getline(g, a)),
                 more_w = static_cast<bool>(std::getline(w, b));
      if (!more_g && !more_w) return std::string();
      if (a != b || more_g != more_w)
        return "line " + std::to_string(line) + ": got '" + a + "', want '" + b + "'";
    }
  };
  testing::QelRun r = Qel({"--db", "Photos", "*"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(first_difference(r.out, paths), "");
  // In tsv the rows (Name, Folder, ExtensionKey; the display texts follow qel's own locale).
  r = Qel({"--db", "Photos", "--format", "tsv", "*"});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::istringstream lines(r.out);
  std::string got;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    ASSERT_EQ(f.size(), 10u) << line;
    got += f[0] + "\t" + f[1] + "\t" + f[7] + "\n";
  }
  EXPECT_EQ(first_difference(got, tsv), "");
}

// A read split over two cores hands the second half's hits to the printer's fork, whose blocks and
// keys are joined after the first half's: the printed bytes and the count are those of one core. The
// halves hold keys the other lacks (".late" and ".LATE" only after the middle, ".early" only before)
// and a folder that spans the middle; the second database joins after a split first one.
TEST_F(QelSearch, ASplitReadPrintsWhatOneCoreDoes) {
  std::mt19937 rng(29);
  const std::vector<std::string> exts = {".jpg", ".JPG", ".txt", "", ".b", ".B", ".tar.gz"};
  const auto databases = home_.path() / "databases";
  std::vector<TSearchDatabaseRow> rows;
  for (const char* real : {"splitaaaaaaaa", "splitbbbbbbbb"}) {
    std::string dbt = ";Databases - NOT EDIT - v.2020\r\n", prt;
    for (int folder = 0; folder < 30; ++folder) {
      prt += std::to_string(folder) + "[///]/" + real + "/d" + std::to_string(folder) + "/\r\n";
      for (int i = 0; i < (folder == 15 ? 400 : 50); ++i) {
        std::string ext = exts[rng() % exts.size()];
        if (i % 7 == 0) ext = folder < 12 ? ".early" : folder > 16 ? (i % 2 ? ".late" : ".LATE") : ext;
        dbt += std::to_string(folder) + "[///]n" + std::to_string(rng() % 1000) + ext + "[///]" +
               (rng() % 8 == 0 ? "f" : "a") + "[///]1[///]1500000000\r\n";
      }
    }
    testing::WriteFile(databases / (std::string(real) + ".dbt"), dbt);
    testing::WriteFile(databases / (std::string(real) + ".prt"), prt);
    TSearchDatabaseRow row;
    row.Checked = true;
    row.RealName = row.NameDatabase = real;
    rows.push_back(row);
  }
  UiText texts;
  const TableWords words(texts);
  struct Printed {
    std::string bytes;
    int32_t found;
  };
  auto print = [&](const char* text, cli::HitFormat format, int threads) {
    SearchOptions o;
    o.text = text;
    auto prepared = PrepareSearch(o);
    prepared->scan_threads = threads;
    cli::PrintedHits hits(format, false, words);
    auto copy = rows;
    const SearchOutcome outcome = RunSearch(*prepared, copy, databases.string() + "/", words, {}, hits);
    EXPECT_TRUE(outcome.errors.empty());
    std::ostringstream out;
    hits.Print(out);
    return Printed{out.str(), outcome.found};
  };
  // "early" finds nothing in the second halves: an empty fork is joined.
  for (const char* text : {"*", "n1", "early", "late"}) {
    for (cli::HitFormat format : {cli::HitFormat::kPath, cli::HitFormat::kTsv}) {
      SCOPED_TRACE(std::string(text) + " format " + std::to_string(static_cast<int>(format)));
      const Printed one = print(text, format, 1), two = print(text, format, 2);
      EXPECT_GT(one.found, 0);
      EXPECT_EQ(two.found, one.found);
      EXPECT_EQ(static_cast<int32_t>(std::count(one.bytes.begin(), one.bytes.end(), '\n')), one.found);
      EXPECT_EQ(two.bytes, one.bytes);
    }
  }
}

}  // namespace
}  // namespace quelstor

namespace quelstor {
namespace {

// A tsv line of qel search back into its row.
TFoundFile RowOfTsv(const std::string& line) {
  TFoundFile f;
  int c = 1;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t') {
      ++c;
      continue;
    }
    char ch = line[i];
    if (ch == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      ch = e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
    }
    f.Field(c).push_back(ch);
  }
  EXPECT_EQ(c, TFoundFile::kFieldCount) << line;
  return f;
}

// Every format prints the same hits in the same order, and --limit N prints the first N of it: the
// names hold bytes each format treats apart (comma, quote, tab, bytes that are not UTF-8), and the
// extensions are mixed so that the order is not the order found.
TEST_F(QelSearch, EveryFormatAndLimitFollowTheOneOrder) {
  const auto databases = home_.path() / "databases";
  testing::WriteFile(databases / "photosaaaaaaa.prt", "0[///]/m/\r\n1[///]/m/lat\xe9n, \"q\"/\r\n");
  testing::WriteFile(databases / "photosaaaaaaa.dbt",
                     ";Databases - NOT EDIT - v.2020\r\n"
                     "0[///]z.txt[///]a[///]10[///]1578000000\r\n"
                     "0[///]a,b.jpg[///]a[///]2048[///]1578095999\r\n"
                     "0[///]sub[///]F[///]0[///]1577836800\r\n"
                     "1[///]say \"hi\".txt[///]a[///]5[///]1578000000\r\n"
                     "1[///]bad\xff.jpg[///]a[///]0[///]0\r\n"
                     "1[///]noext[///]a[///]1[///]1578000000\r\n"
                     "1[///]tab\tname.JPG[///]A[///]12[///]1578000000\r\n");
  testing::QelRun all = Qel({"--db", "Photos", "--format", "tsv", "*"});
  ASSERT_EQ(all.rc, 0) << all.err;
  std::vector<std::string> tsv_lines;
  std::vector<TFoundFile> rows;
  std::istringstream in(all.out);
  for (std::string line; std::getline(in, line);) {
    tsv_lines.push_back(line + "\n");
    rows.push_back(RowOfTsv(line));
  }
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows.front().Name, "sub");   // folders first
  EXPECT_EQ(rows.back().Name, "noext");  // no extension last

  for (const char* format : {"path", "tsv", "csv", "json"}) {
    for (size_t limit : {size_t{0}, size_t{1}, size_t{4}, size_t{7}, size_t{100}}) {
      std::string want = std::string(format) == "csv" ? CsvHeader() : "";
      for (size_t i = 0; i < std::min(limit, rows.size()); ++i) {
        const std::string f = format;
        if (f == "path") want += rows[i].Folder + rows[i].Name + "\n";
        if (f == "tsv") want += tsv_lines[i];
        if (f == "csv") AppendCsvRow(want, rows[i]);
        if (f == "json") AppendJsonLine(want, rows[i]);
      }
      testing::QelRun r = Qel({"--db", "Photos", "--format", format, "--limit", std::to_string(limit), "*"});
      EXPECT_EQ(r.rc, 0) << format << " " << limit << ": " << r.err;
      EXPECT_EQ(r.out, want) << format << " " << limit;
      // The count is what would be printed.
      r = Qel({"--db", "Photos", "--format", format, "--count", "--limit", std::to_string(limit), "*"});
      EXPECT_EQ(r.out, std::to_string(std::min(limit, rows.size())) + "\n") << format << " " << limit;
    }
  }
  testing::QelRun r = Qel({"--count", "--db", "Photos", "*.jpg"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "3\n");
  // The name that is not UTF-8 keeps its bytes beside the replaced text.
  r = Qel({"--db", "Photos", "--format", "json", "bad*"});
  EXPECT_NE(r.out.find(R"("name":"bad)"
                       "\xef\xbf\xbd"
                       R"(.jpg")"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("name_hex":"626164ff2e6a7067")"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("folder_hex":"2f6d2f6c6174e96e2c202271222f")"), std::string::npos) << r.out;
}

TEST_F(QelSearch, NothingFoundInEveryOutput) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--format", "csv"}, CsvHeader()},  // a table with no rows
      {{"--format", "json"}, ""},
      {{"--count"}, "0\n"},
      {{"--limit", "5"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("nothing-like-this");
    testing::QelRun r = Qel(args);
    EXPECT_EQ(r.rc, 1) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
}

// The printer of the other commands keeps the order it is given (here not the grid's).
TEST(HitPrinter, PrintsRowsInTheOrderGivenInEachFormat) {
  using namespace std::string_literals;
  TFoundFile a, b;
  a.Name = "z.txt";
  a.Folder = "/d/";
  b.Name = "a\x1b.jpg";
  b.Folder = "/e\n/";
  const struct {
    cli::HitFormat format;
    bool print0, terminal;
    std::vector<TFoundFile> rows;
    std::string want;
  } cases[] = {
      {cli::HitFormat::kPath, false, false, {a, b}, "/d/z.txt\n/e\n/a\x1b.jpg\n"},
      {cli::HitFormat::kPath, false, true, {a, b}, "/d/z.txt\n/e\\n/a\\e.jpg\n"},
      {cli::HitFormat::kPath, true, true, {a, b}, "/d/z.txt\0/e\n/a\x1b.jpg\0"s},
      {cli::HitFormat::kTsv, false, true, {b}, "a\x1b.jpg\t/e\\n/\t\t\t\t\t\t\t\t\n"},
      {cli::HitFormat::kCsv, false, true, {}, CsvHeader()},
      {cli::HitFormat::kCsv,
       false,
       true,
       {a, b},
       CsvHeader() +
           "z.txt,/d/,,,,,,1970-01-01T00:00:00\r\na\x1b.jpg,\"/e\n/\",,,,,,1970-01-01T00:00:00\r\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::optional<cli::AsTerminal> terminal;
    if (c.terminal) terminal.emplace(out);
    {
      cli::HitPrinter printer(out, c.format, c.print0);
      for (const auto& row : c.rows) printer.Print(row);
    }
    EXPECT_EQ(out.str(), c.want) << static_cast<int>(c.format) << c.print0 << c.terminal;
  }
  EXPECT_EQ(cli::ParseHitFormat("json"), cli::HitFormat::kJson);
  EXPECT_EQ(cli::ParseHitFormat("csv"), cli::HitFormat::kCsv);
  EXPECT_EQ(cli::ParseHitFormat("CSV"), std::nullopt);
}

}  // namespace
}  // namespace quelstor
