#include "search/search_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "core/app_folders.h"
#include "core/catalogue_lock.h"
#include "core/database_entry.h"
#include "core/text_util.h"
#include "format/index_format.h"
#include "format/name_index_format.h"
#include "search/index_reader.h"
#include "search/literal_scan.h"
#include "search/name_index.h"
#include "search/page_buffer.h"
#include "search/results_list.h"

namespace quelstor {

namespace {

constexpr int kLinesPerCheck = 5000;
constexpr size_t kLinesPerClock = 32;
constexpr int64_t kSecondsPerDay = 86400;
// A name index is used when it leaves at most 1 / kNameIndexMaxShare of the blocks to read; past
// that, the plain read with its literal skip is as fast.
constexpr uint64_t kNameIndexMaxShare = 4;
// A whole read of an item file at least this large is split over two cores. Below it the second
// half's own folder cursor and held hits cost more than the core saves: at 300,000 entries (19 MB)
// a split read took 35 ms of CPU against 22 ms on one core (bench_scan_access.sh); at 3,000,000
// (190 MB) 40 ms against 36 ms, and where the second core is free the halves are read side by side.
constexpr uint64_t kSplitBytes = uint64_t{64} << 20;
// Spans of the item file at most kSpanGapBytes apart are read in one call, up to kSpanRunBytes: read
// calls one per span were most of a search that reads every fifth block (3,000,000 entries: 7,700
// calls); read so, it took 0.039 s instead of 0.052 s, with gaps of 4 to 32 KB alike.
constexpr uint64_t kSpanGapBytes = 8 << 10;
constexpr uint64_t kSpanRunBytes = 256 << 10;
// The same for the spans a name index leaves to read: their second half jumps through the folder
// file by kept offsets at once, so less must be read for the second core to pay.
constexpr uint64_t kSplitNarrowedBytes = uint64_t{16} << 20;

// Whether a core is idle for the second half of a split read: the tasks the kernel has running or
// ready (this one among them, /proc/loadavg's fourth field) are fewer than the cores. When every core
// is taken the halves take turns, and the split only adds its own cost (measured at 3,000,000 entries
// with the other core busy: 62-75 ms of CPU split against 56-65 ms on one thread, the same wall
// time). Unknown counts the core as free.
bool SecondCoreFree(unsigned cores) {
  const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return true;
  text[n] = '\0';
  // "0.50 0.40 0.30 2/150 12345": the number before the slash.
  const char* slash = std::strchr(text, '/');
  if (!slash) return true;
  const char* p = slash;
  while (p > text && p[-1] != ' ') --p;
  unsigned long running = 0;
  if (std::from_chars(p, slash, running).ptr != slash) return true;
  return running < cores;
}

int64_t DayOf(int64_t unix_seconds) {
  int64_t d = unix_seconds / kSecondsPerDay;
  return (unix_seconds % kSecondsPerDay < 0) ? d - 1 : d;
}

void SetRowStatus(TSearchDatabaseRow& row, std::string_view code, const ShownText& shown) {
  row.TypeStatus = code;
  row.Status = shown.StatusWord(code);
}

std::string_view TrimLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

class Runner {
 public:
  Runner(const PreparedSearch& s, const std::string& databases_folder, const ShownText& shown,
         const SearchControl& control, FoundSink& sink, SearchOutcome& outcome)
      : s_(s), folder_(databases_folder), shown_(shown), control_(control), sink_(sink), out_(outcome) {}

  bool stopped() const { return stop_; }
  bool gone() const { return gone_; }

  // A run of item lines a search with a name index reads: bytes [begin, end), lines [first, end).
  struct Span {
    uint64_t begin, end, first_line, end_line;
  };

  // Shared with a runner that reads the second half of the same database.
  void SameDatabaseAs(const Runner& other, FolderList& folders, const std::atomic<bool>& quit) {
    real_name_ = other.real_name_;
    database_ = other.database_;
    item_path_ = other.item_path_;
    folders_ = &folders;
    quit_ = &quit;
  }

  // Tests every line `reader` gives, in order; the last line read into `last_line`. An error text
  // on a read error or damage.
  std::string ReadAll(ItemBlockReader& reader, std::string& last_line) {
    std::string_view block;
    for (;;) {
      if (!reader.Next(block)) return item_path_ + ": read error";
      if (block.empty() || stop_ || leave_ || (quit_ && quit_->load(std::memory_order_relaxed))) break;
      ScanLines(block, last_line);
      if (!damage_.empty()) return damage_;
    }
    return {};
  }

  // Tests the lines of spans [first, last) in order, counting the lines between them; the last line
  // read into `last_line`. An error text on a read error or damage. Spans a few blocks apart are
  // read in one call and only the spans tested: copying a short gap costs less than a call more.
  std::string ReadSpans(ItemBlockReader& reader, const Span* first, const Span* last,
                        std::string& last_line) {
    std::string_view bytes;
    uint64_t line = 0;  // a runner with event points reads every span, from the file's first line
    for (const Span* span = first; span < last;) {
      const Span* run_end = span + 1;
      while (run_end < last && run_end->begin - run_end[-1].end <= kSpanGapBytes &&
             run_end->end - span->begin <= kSpanRunBytes)
        ++run_end;
      const uint64_t base = span->begin - 1;
      if (!reader.ReadAt(base, run_end[-1].end - base, bytes)) return item_path_ + ": read error";
      for (; span < run_end; ++span) {
        if (counting_ && span->first_line > line && !Count(span->first_line - line)) return {};
        // The byte before a block must end a line and the block must end with one: a block that
        // does not fall on line boundaries shows a name index that lies about its item file.
        std::string_view block = bytes.substr(span->begin - 1 - base, span->end - span->begin + 1);
        if (block.front() != '\n' || block.back() != '\n')
          return NameIndexPath(folder_, *real_name_) +
                 ": does not fit its item file (index the database again)";
        block.remove_prefix(1);
        ScanLines(block, last_line);
        if (!damage_.empty()) return damage_;
        if (stop_ || leave_ || (quit_ && quit_->load(std::memory_order_relaxed))) return {};
        line = span->end_line;
      }
    }
    return {};
  }

  // Searches one database; returns an error text when its files cannot be read or are damaged.
  // Nothing is searched and no error given for a database deleted meanwhile (gone() is then true).
  std::string SearchDatabase(const TSearchDatabaseRow& row) {
    real_name_ = &row.RealName;
    database_ = &row.NameDatabase;
    leave_ = false;
    gone_ = false;
    damage_.clear();
    // Both files are opened under the shared lock, so a pair swapped in meanwhile is read whole or
    // not at all, never one old file with one new. A folder where no lock can be taken (read-only
    // media) is searched without it: nobody can be writing there.
    auto pair_lock = LockPairForReading(folder_, row.RealName);
    auto folders = FolderList::Load(FolderFilePath(folder_, row.RealName));
    if (!folders) return Unopened(folders.error(), row.RealName);
    ItemBlockReader reader;
    item_path_ = ItemFilePath(folder_, row.RealName);
    if (auto err = reader.Open(item_path_, size_t{256} << 10, s_.item_access))
      return Unopened(*err, row.RealName);
    NameIndex names;
    bool names_open = false;
    std::vector<Span> spans;
    if (s_.use_name_index && !s_.query.group_literals().empty()) {
      PairFileStamp items, folder_stamp;
      names_open = StampOf(reader.fd(), items) && StampOf(folders->fd(), folder_stamp) &&
                   names.Open(NameIndexPath(folder_, row.RealName), items, folder_stamp);
      if (names_open) spans = CandidateSpans(names, reader.file_size());
    }
    if (pair_lock) pair_lock->Release();
    folders_ = &*folders;
    path_group_ = 0;  // folder numbers belong to one database
    path_folder_ = -1;
    std::string last_line;
    if (!spans.empty()) {
      ++out_.narrowed;
      folders->UseSamples(names.folder_samples());
      // Only the spans are wanted: read-ahead around each would pull in far more than them from a
      // disk whose pages are not cached yet.
      posix_fadvise(reader.fd(), 0, 0, POSIX_FADV_RANDOM);
      if (std::string error = ReadNarrowed(reader, *folders, names, spans, last_line); !error.empty())
        return error;
    } else if (std::string error = ReadWhole(reader, *folders, names_open ? &names : nullptr, last_line);
               !error.empty()) {
      return error;
    }
    folders_ = nullptr;
    if (stop_ || leave_) return {};
    // The lines the scan skipped were not looked at; the folder numbers never go down, so the last
    // line names the largest, and its folder record must exist. Then the rest of the folder file.
    if (!last_line.empty()) {
      ItemHead head;
      std::string_view folder;
      int64_t number;
      if (!SplitItemHead(TrimLineEnd(last_line), head) || !TryParseInt64(head.folder_number, number))
        return item_path_ + ": the last line is not an item record (damaged index)";
      if (folders->PathOf(number, folder) != FolderList::Answer::kFound) {
        if (!folders->error().empty()) return folders->error();
        return MissingFolder(number);
      }
    }
    if (!folders->Finish()) return folders->error();
    return {};
  }

 private:
  // An index file that could not be opened. The rows the run was given may be older than the
  // registry: a database deleted since then has lost its files, and is no longer anybody's concern.
  // That is decided while the shared lock is still held, so no delete can land between the failed
  // open and the look at the registry; a database still registered without its files is damaged.
  std::string Unopened(const Error& error, const std::string& real_name) {
    if (error.code == ENOENT) {
      auto registry = ReadDataBases(folder_, shown_);
      if (registry && std::none_of(registry->rows.begin(), registry->rows.end(),
                                   [&](const TDatabaseEntry& e) { return e.RealName == real_name; })) {
        gone_ = true;
        return {};
      }
    }
    return error.message;
  }

  // Counts `n` item lines, running the check at every 5000th, and also once the pump has waited
  // control.pump_interval_ms (the clock is read every kLinesPerClock lines): a slow expression or a
  // slow disk must not leave the window deaf for 5000 lines. False when the database must be left.
  bool Count(size_t n) {
    if (control_.pump_interval_ms > 0 && (since_clock_ += n) >= kLinesPerClock) {
      since_clock_ = 0;
      if (NowMs() - last_pump_ms_ >= control_.pump_interval_ms && !Check()) return false;
    }
    while (n > 0) {
      const size_t room = static_cast<size_t>(kLinesPerCheck - line_counter_);
      if (n < room) {
        line_counter_ += static_cast<int>(n);
        return true;
      }
      n -= room;
      line_counter_ = 0;
      if (!Check()) return false;
    }
    return true;
  }

  bool Check() {
    if (control_.pump) control_.pump();
    if (control_.pump_interval_ms > 0) last_pump_ms_ = NowMs();
    if (control_.stop_requested && control_.stop_requested()) stop_ = true;
    if (control_.current_index_name && control_.current_index_name() == *real_name_) leave_ = true;
    return !(stop_ || leave_);
  }

  int64_t NowMs() const {
    if (control_.clock_ms) return control_.clock_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void ScanLines(std::string_view lines, std::string& last_line) {
    if (s_.query.line_literal().empty())
      ScanEveryLine(lines.data(), lines.data() + lines.size());
    else
      ScanCandidateLines(lines.data(), lines.data() + lines.size());
    const size_t before = lines.size() >= 2 ? lines.rfind('\n', lines.size() - 2) : std::string_view::npos;
    last_line.assign(before == std::string_view::npos ? lines : lines.substr(before + 1));
  }

  // Whether a read of `bytes` of the item file goes on two cores (point 7 of the contract): the
  // search asks for it, or the read is at least `at_least` bytes and a core is free for the second half.
  bool MaySplit(uint64_t bytes, uint64_t at_least) const {
    if (counting_ || s_.content_filter || s_.scan_threads == 1) return false;
    const unsigned cores = std::thread::hardware_concurrency();
    return s_.scan_threads == 2 || (bytes >= at_least && cores >= 2 && SecondCoreFree(cores));
  }

  // Reads the whole item file: on two cores when point 7 of the contract allows it and the file is
  // large enough for a second thread to pay and a core is free for it (or the search asks for two).
  std::string ReadWhole(ItemBlockReader& reader, FolderList& folders, const NameIndex* names,
                        std::string& last_line) {
    if (!MaySplit(reader.file_size(), kSplitBytes)) return ReadAll(reader, last_line);
    const uint64_t first = reader.LineStartFrom(0);
    const uint64_t split = reader.LineStartFrom(first + (reader.file_size() - first) / 2);
    ItemBlockReader second;
    auto second_folders = FolderList::Share(folders);
    if (split <= first || split >= reader.file_size() || !second_folders ||
        !second.ShareRange(reader, split, reader.file_size()))
      return ReadAll(reader, last_line);
    // The second half's folders lie far into the folder file: kept offsets take it there at once.
    if (names) second_folders->UseSamples(names->folder_samples());
    reader.EndAt(split);
    return OnTwoCores(
        *second_folders, [&](std::string& last) { return ReadAll(reader, last); },
        [&](Runner& runner, std::string& last) { return runner.ReadAll(second, last); },
        [&](std::string& last) {
          reader.EndAt(reader.file_size());
          return ReadAll(reader, last);
        },
        last_line);
  }

  // Reads the spans the name index leaves, their second half on a second core when they are many
  // bytes (a piece that every fifth block holds, at millions of entries) and point 7 allows it.
  std::string ReadNarrowed(ItemBlockReader& reader, FolderList& folders, const NameIndex& names,
                           const std::vector<Span>& spans, std::string& last_line) {
    const Span* begin = spans.data();
    const Span* end = begin + spans.size();
    uint64_t bytes = 0;
    for (const Span& span : spans) bytes += span.end - span.begin;
    if (spans.size() < 2 || !MaySplit(bytes, kSplitNarrowedBytes))
      return ReadSpans(reader, begin, end, last_line);
    const Span* middle = begin;
    for (uint64_t half = 0; middle < end - 1 && half < bytes / 2; ++middle)
      half += middle->end - middle->begin;
    ItemBlockReader second;
    auto second_folders = FolderList::Share(folders);
    if (middle == begin || !second_folders || !second.ShareRange(reader, middle->begin, reader.file_size()))
      return ReadSpans(reader, begin, end, last_line);
    second_folders->UseSamples(names.folder_samples());
    return OnTwoCores(
        *second_folders, [&](std::string& last) { return ReadSpans(reader, begin, middle, last); },
        [&](Runner& runner, std::string& last) { return runner.ReadSpans(second, middle, end, last); },
        [&](std::string& last) { return ReadSpans(reader, begin, end, last); }, last_line);
  }

  // Runs `first` (the first part of the database, on this runner and the caller's thread) and
  // `second` (the rest, on a runner of its own over the same database with `second_folders`, on a
  // second thread) side by side, then hands out the second part's hits after the first's, as a read on
  // one core would. `alone` reads everything on this thread when no thread can be had.
  template <class First, class Second, class Alone>
  std::string OnTwoCores(FolderList& second_folders, First first, Second second, Alone alone,
                         std::string& last_line) {
    // The second half's hits go to the sink's fork where it has one, else they are held here.
    std::unique_ptr<FoundSink> fork = sink_.Fork();
    HeldHits held;
    SearchOutcome second_out;
    SearchControl no_events;
    no_events.pump_interval_ms = 0;
    Runner runner(s_, folder_, shown_, no_events, fork ? *fork : static_cast<FoundSink&>(held), second_out);
    std::atomic<bool> quit{false};
    runner.SameDatabaseAs(*this, second_folders, quit);
    std::string second_error, second_last;
    std::thread thread;
    try {
      thread = std::thread([&] {
        try {
          second_error = second(runner, second_last);
        } catch (const std::bad_alloc&) {
          second_error = item_path_ + ": out of memory";
        }
      });
    } catch (const std::system_error&) {  // no thread to be had: one core reads it all
      return alone(last_line);
    }
    std::string error = first(last_line);
    if (!error.empty() || stop_ || leave_) quit = true;
    thread.join();
    if (!error.empty() || stop_ || leave_) return error;
    // The second half's hits follow the first's, as a read on one core hands them out.
    out_.skipped_lines += second_out.skipped_lines;
    if (fork) {
      out_.found += second_out.found;
      sink_.Join(*fork);
    }
    for (size_t i = 0; i < held.size(); ++i) {
      ++out_.found;
      if (!sink_.FoundFields(held.At(i, *database_, &shown_))) {
        stop_ = true;
        return {};
      }
    }
    if (!second_error.empty()) return second_error;
    if (!second_last.empty()) last_line = std::move(second_last);
    return {};
  }

  // The hits of the second half until the first half's are out. Their bytes go into blocks that are
  // never moved (a text grown by doubling copied everything held at each step, and the copies and
  // their page faults cost more than the scan itself at 100,000 held hits); a folder is stored once
  // for the run of hits it holds, since the hits of a folder come together.
  class HeldHits : public FoundSink {
   public:
    bool Found(TFoundFile&&) override { return true; }
    bool FoundFields(const FoundHit& hit) override {
      if (folders_.empty() || hit.folder != folders_.back()) folders_.push_back(Keep(hit.folder));
      fields_.push_back(Held{Keep(hit.name), Keep(hit.size), Keep(hit.modified),
                             static_cast<uint32_t>(folders_.size() - 1), hit.type});
      return true;
    }
    size_t size() const { return fields_.size(); }
    FoundHit At(size_t i, std::string_view database, const ShownText* shown) const {
      const Held& f = fields_[i];
      FoundHit hit;
      hit.name = f.name;
      hit.folder = folders_[f.folder];
      hit.size = f.size;
      hit.modified = f.modified;
      hit.type = f.type;
      hit.database = database;
      hit.shown = shown;
      return hit;
    }

   private:
    static constexpr size_t kBlockBytes = size_t{2} << 20;  // whole huge pages (page_buffer.h)
    struct Held {
      std::string_view name, size, modified;
      uint32_t folder;
      char type;
    };
    std::string_view Keep(std::string_view bytes) {
      if (bytes.size() > room_) {
        blocks_.emplace_back(std::max(kBlockBytes, bytes.size()));
        if (!blocks_.back().data()) throw std::bad_alloc();
        next_ = blocks_.back().data();
        room_ = blocks_.back().size();
      }
      if (!bytes.empty()) std::memcpy(next_, bytes.data(), bytes.size());
      const std::string_view kept(next_, bytes.size());
      next_ += bytes.size();
      room_ -= bytes.size();
      return kept;
    }
    std::vector<PageBuffer> blocks_;
    char* next_ = nullptr;
    size_t room_ = 0;
    std::vector<std::string_view> folders_;
    PagedVector<Held> fields_;
  };

  // The blocks of the item file where a hit can be, rising; empty when the whole file is to be read:
  // a group of terms without a literal the index knows, too many blocks for the jumps to pay, or a
  // block table that does not fit the file. The last block is always read: its last line is checked.
  std::vector<Span> CandidateSpans(const NameIndex& names, uint64_t item_size) const {
    const uint64_t n = names.block_count();
    if (n == 0) return {};
    std::vector<uint32_t> all, group, both;
    const auto& group_literals = s_.query.group_literals();
    for (size_t g = 0; g < group_literals.size(); ++g) {
      bool narrowed = false;
      auto narrow = [&](std::optional<std::vector<uint32_t>> blocks) {
        if (!blocks) return;
        if (!narrowed) {
          group = std::move(*blocks);
          narrowed = true;
        } else {
          both.clear();
          std::set_intersection(group.begin(), group.end(), blocks->begin(), blocks->end(),
                                std::back_inserter(both));
          group.swap(both);
        }
      };
      for (const std::string& literal : group_literals[g])
        narrow(names.BlocksHolding(literal, s_.query.case_sensitive()));
      // Path words narrow through the folder paths; an empty one is in no path, so the group finds
      // nothing anywhere.
      for (const std::string& word : s_.query.folded_path_words(g))
        narrow(word.empty() ? std::optional<std::vector<uint32_t>>(std::vector<uint32_t>())
                            : names.BlocksOnPath(word));
      if (!narrowed) return {};
      both.clear();
      std::set_union(all.begin(), all.end(), group.begin(), group.end(), std::back_inserter(both));
      all.swap(both);
      if (all.size() > n / kNameIndexMaxShare) return {};
    }
    if (all.empty() || all.back() != n - 1) all.push_back(static_cast<uint32_t>(n - 1));
    std::vector<Span> spans;
    uint64_t byte = 1, line = 0;  // the item file's header line takes at least one byte
    for (uint32_t i : all) {
      Span sp;
      names.Block(i, sp.begin, sp.end, sp.first_line, sp.end_line);
      if (sp.begin < byte || sp.end <= sp.begin || sp.end > item_size || sp.first_line < line ||
          sp.end_line < sp.first_line || sp.end_line > names.item_lines())
        return {};
      if (!spans.empty() && spans.back().end == sp.begin && spans.back().end_line == sp.first_line) {
        spans.back().end = sp.end;  // neighbours are read as one
        spans.back().end_line = sp.end_line;
      } else {
        spans.push_back(sp);
      }
      byte = sp.end;
      line = sp.end_line;
    }
    if (byte != item_size) return {};  // the last block must end the file
    return spans;
  }

  static const char* LineEnd(const char* p, const char* end) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    return nl ? static_cast<const char*>(nl) : end;
  }

  void ScanEveryLine(const char* p, const char* end) {
    while (p < end) {
      const char* e = LineEnd(p, end);
      if (!Count(1)) return;
      Line(std::string_view(p, static_cast<size_t>(e - p)), nullptr);
      if (stop_ || !damage_.empty()) return;
      p = e < end ? e + 1 : end;
    }
  }

  // Jumps from one occurrence of the query's literal to the next; the lines in between cannot be
  // hits and are only counted.
  void ScanCandidateLines(const char* p, const char* end) {
    const std::string& needle = s_.query.line_literal();
    const bool fold = !s_.query.case_sensitive();
    while (p < end) {
      const char* hit = ScanLiteral(p, end, needle, fold);
      if (!hit) {
        if (counting_) Count(CountLineEnds(p, end) + (end[-1] != '\n' ? 1 : 0));
        return;
      }
      const char* start = hit;
      if (const void* nl = memrchr(p, '\n', static_cast<size_t>(hit - p)))
        start = static_cast<const char*>(nl) + 1;
      else
        start = p;
      if (counting_ && !Count(CountLineEnds(p, start))) return;
      const char* e = LineEnd(hit, end);
      if (!Count(1)) return;
      Line(std::string_view(start, static_cast<size_t>(e - start)), hit);
      if (stop_ || !damage_.empty()) return;
      p = e < end ? e + 1 : end;
    }
  }

  // `literal_at`: where the scan found the query's literal in this line, or nullptr.
  void Line(std::string_view line, const char* literal_at) {
    line = TrimLineEnd(line);
    ItemHead head;
    if (!SplitItemHead(line, head)) {
      ++out_.skipped_lines;
      return;
    }
    const int group = LiteralInName(literal_at, head.name) ? 1 : s_.query.MatchName(head.name);
    if (group == 0) return;
    // The folder first: the path words reject most lines that the name accepts, and need no more
    // of the line than its first field.
    int64_t number;
    std::string_view folder;
    if (!TryParseInt64(head.folder_number, number)) {
      ++out_.skipped_lines;
      return;
    }
    switch (folders_->PathOf(number, folder)) {
      case FolderList::Answer::kFound:
        break;
      case FolderList::Answer::kMissing:
        damage_ = MissingFolder(number);
        return;
      case FolderList::Answer::kBackwards:
        damage_ =
            item_path_ + ": folder numbers go down at folder " + std::to_string(number) + " (damaged index)";
        return;
      case FolderList::Answer::kDamaged:
        damage_ = folders_->error();
        return;
    }
    if (s_.query.has_path_words() && !PathHolds(group, number, folder)) return;
    ItemRecord rec;
    if (!ParseItemLine(line, rec)) {
      ++out_.skipped_lines;
      return;
    }
    if (s_.date_filter) {
      const int64_t day = DayOf(ParseInt64(rec.modified));
      if (day < s_.first_day || day > s_.last_day) return;
    }
    if (s_.size_filter) {
      const int64_t size = ParseInt64(rec.size);
      if (size < s_.min_bytes || size > s_.max_bytes) return;
    }
    if (s_.content_filter && !ContentHolds(folder, rec)) return;
    ++out_.found;
    const FoundHit hit{rec.name, folder, rec.type, rec.size, rec.modified, *database_, &shown_};
    if (!sink_.FoundFields(hit)) stop_ = true;
  }

  // For a one-term "*literal*" query the scan has already answered when the literal it found lies
  // inside the name; elsewhere in the line (the folder number, the size) the name is searched again.
  bool LiteralInName(const char* at, std::string_view name) const {
    return at && s_.query.literal_decides_name() && at >= name.data() &&
           at + s_.query.line_literal().size() <= name.data() + name.size();
  }

  // The entries of one folder are consecutive: the answer for the last folder and group is kept.
  bool PathHolds(int group, int64_t folder_number, std::string_view folder) {
    if (group != path_group_ || folder_number != path_folder_) {
      path_group_ = group;
      path_folder_ = folder_number;
      path_holds_ = s_.query.PathHolds(group, folder);
    }
    return path_holds_;
  }

  bool ContentHolds(std::string_view folder, const ItemRecord& rec) {
    if (control_.pump) control_.pump();
    if (control_.pump_interval_ms > 0) last_pump_ms_ = NowMs();
    std::string path(folder);
    path.append(rec.name);
    return ContentTestHolds(path, IsFolderType(rec.type), s_.content, s_.whole_words, s_.content_case);
  }

  std::string MissingFolder(int64_t number) const {
    return item_path_ + ": folder " + std::to_string(number) +
           " has no record in the folder file (damaged index)";
  }

  const PreparedSearch& s_;
  const std::string& folder_;
  const ShownText& shown_;
  const SearchControl& control_;
  FoundSink& sink_;
  SearchOutcome& out_;
  FolderList* folders_ = nullptr;
  const std::string* real_name_ = nullptr;
  const std::string* database_ = nullptr;
  int line_counter_ = 0;
  size_t since_clock_ = 0;
  int64_t last_pump_ms_ = NowMs();
  // Lines are counted only for the event points; with none, skipped lines need not be counted.
  const bool counting_ = control_.pump || control_.stop_requested || control_.current_index_name;
  int path_group_ = 0;
  int64_t path_folder_ = -1;
  bool path_holds_ = false;
  bool stop_ = false, leave_ = false, gone_ = false;
  std::string item_path_;
  std::string damage_;  // set by a line that shows the index damaged: the database is left
  const std::atomic<bool>* quit_ = nullptr;  // a second half's runner: the first half has ended the read
};

Result<int64_t> SizeBound(const std::string& text, int unit) {
  const std::string t = text.empty() ? "0" : text;
  int64_t v;
  if (!TryParseInt64(t, v) || t.front() == '+') return Error{"\"" + t + "\" is an invalid integer"};
  unit = std::clamp(unit, 0, 4);
  // A bound past 2^63 - 1 bytes would wrap to a negative number and silently find less: it is as
  // invalid as any number that is not a 64-bit integer.
  if (v > (INT64_MAX >> (10 * unit))) return Error{"\"" + t + "\" is an invalid integer"};
  return v << (10 * unit);
}

}  // namespace

Result<PreparedSearch> PrepareSearch(const SearchOptions& o) {
  PreparedSearch s;
  if (o.size_filter) {
    auto lo = SizeBound(o.size_min_text, o.size_min_unit);
    if (!lo) return lo.error();
    auto hi = SizeBound(o.size_max_text, o.size_max_unit);
    if (!hi) return hi.error();
    s.size_filter = true;
    s.min_bytes = std::min(*lo, *hi);
    s.max_bytes = std::max(*lo, *hi);
  }
  if (o.date_filter) {
    s.date_filter = true;
    s.first_day = std::min(DayOf(o.first_date), DayOf(o.last_date));
    s.last_day = std::max(DayOf(o.first_date), DayOf(o.last_date));
  }
  s.query = CompiledQuery(ParseSearch(o.text, o.sensitive), o.sensitive);
  if (o.content_filter) {
    s.content_filter = true;
    s.content = ParseContentQuery(o.content_text);
    s.whole_words = o.whole_words;
    s.content_case = o.content_case;
  }
  return s;
}

TFoundFile FoundHit::Make() const {
  return MakeFoundFile(name, folder, type, size, modified, database, *shown);
}

bool FoundFileList::Found(TFoundFile&& hit) {
  rows.push_back(std::move(hit));
  return true;
}

void FoundFileList::End() {
  SortFoundFiles(rows, 3, false);
}

bool SearchCanStart(std::string_view search_text, const std::vector<TSearchDatabaseRow>& rows) {
  return !TrimSpace(search_text).empty() &&
         std::any_of(rows.begin(), rows.end(), [](const TSearchDatabaseRow& r) { return r.Checked; });
}

void QueueSearchRows(std::vector<TSearchDatabaseRow>& rows, const ShownText& shown) {
  for (auto& row : rows) {
    if (row.Checked)
      SetRowStatus(row, status_code::kQueued, shown);
    else
      row.Status.clear();
  }
}

SearchOutcome RunSearch(const PreparedSearch& search, std::vector<TSearchDatabaseRow>& rows,
                        const std::string& databases_folder, const ShownText& shown,
                        const SearchControl& control, FoundSink& sink) {
  const auto start = std::chrono::steady_clock::now();
  SearchOutcome out;
  Runner runner(search, databases_folder, shown, control, sink, out);
  auto changed = [&](size_t i) {
    if (control.row_changed) control.row_changed(i);
  };
  for (size_t i = 0; i < rows.size() && !runner.stopped(); ++i) {
    TSearchDatabaseRow& row = rows[i];
    if (!row.Checked) continue;
    if (control.current_index_name && control.current_index_name() == row.RealName) continue;
    const std::string status_before = row.Status, code_before = row.TypeStatus;
    SetRowStatus(row, status_code::kSearching, shown);
    changed(i);
    std::string error = runner.SearchDatabase(row);
    if (runner.gone()) {
      row.Status = status_before;
      row.TypeStatus = code_before;
      out.gone.push_back(i);
    } else if (!error.empty()) {
      SetRowStatus(row, status_code::kPathNotFound, shown);
      out.errors.push_back({i, std::move(error)});
    } else {
      SetRowStatus(row, runner.stopped() ? status_code::kStopped : status_code::kFinish, shown);
    }
    changed(i);
  }
  out.stopped = runner.stopped();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  out.elapsed_ms = static_cast<int32_t>(std::min<int64_t>(ms.count(), INT32_MAX));
  sink.End();
  return out;
}

}  // namespace quelstor
