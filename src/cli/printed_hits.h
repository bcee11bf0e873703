// qel search's receiver of hits: keeps each hit only as the bytes that will be printed and prints
// them in the order the results grid shows after a search (the engine's rule, CompareExtensionKeys,
// rows of equal keys in the order found).
//
// Memory follows the hits, whatever their extensions: one arena of entries in the order found, a
// folder stored once for the run of hits it holds (the hits of a folder come together), and a small
// record per hit (its key and where its bytes lie). The order is made at the end: the distinct keys
// are sorted, then the hits are placed by the rank of their key, keeping the order found.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/page_buffer.h"
#include "search/search_run.h"

namespace quelstor::cli {

// The formats hits are printed in, by qel search and by the commands that list hits the same way.
// path: Folder + Name. tsv: the ten fields of TFoundFile, tab-separated, TsvEscape'd. Both end each hit
// with LF, or NUL with --print0. csv and json: search/hit_export.h (--print0 does not apply to them).
enum class HitFormat { kPath, kTsv, kCsv, kJson };

// The value of a --format option: "path", "tsv", "csv" or "json"; nothing for any other text.
std::optional<HitFormat> ParseHitFormat(std::string_view text);

// What follows "--format" in a usage line and in messages: "path|tsv|csv|json".
inline constexpr const char* kHitFormats = "path|tsv|csv|json";

// Prints rows in the order they are given, for commands with an order of their own. The csv header
// comes first, even when no row follows. Paths to a terminal have their control bytes escaped, as
// PrintedHits does; everything else gets the bytes as stored. The output is written at Flush() or on
// destruction.
class HitPrinter {
 public:
  HitPrinter(std::ostream& out, HitFormat format, bool print0 = false);
  ~HitPrinter() { Flush(); }
  HitPrinter(const HitPrinter&) = delete;
  HitPrinter& operator=(const HitPrinter&) = delete;

  void Print(const TFoundFile& hit);
  void Flush();

 private:
  std::ostream& out_;
  HitFormat format_;
  char end_;
  bool escape_;
  std::string buf_;
};

class PrintedHits : public FoundSink {
 public:
  // Each hit in `format`; path and tsv lines end with NUL (`print0`) or LF.
  PrintedHits(HitFormat format, bool print0, const ShownText& shown);

  bool Found(TFoundFile&& hit) override;
  bool FoundFields(const FoundHit& hit) override;
  // Paths only: the other formats word each hit through the ShownText, which is not asked from two
  // threads at once.
  std::unique_ptr<FoundSink> Fork() const override;
  // Takes over the fork's blocks as they are (no byte is copied) and appends its hit records.
  void Join(FoundSink& later) override;

  // Writes the first `limit` hits of the after-search order (the csv header before them). Folder +
  // Name lines to a terminal have their control bytes escaped (terminal_text.h); the other formats,
  // --print0 and anything not a terminal get the bytes as stored.
  void Print(std::ostream& out, size_t limit = std::numeric_limits<size_t>::max()) const;

  // Bytes held for the hits (arena blocks and records), for the benchmark's figures.
  size_t held_bytes() const;

 private:
  // Where an entry (a varint length, then its bytes) lies: block index in the high half, offset low.
  using Address = uint64_t;
  static constexpr Address kNone = ~Address{0};
  struct Hit {
    Address bytes;   // the name (path output) or the whole line (other formats)
    Address folder;  // the folder printed before the name; kNone in the other formats
    uint32_t key;    // index into key_texts_
  };

  PrintedHits(HitFormat format, char end, std::string folder_key)
      : format_(format), end_(end), folder_key_(std::move(folder_key)) {}
  Address Add(std::string_view bytes);
  std::string_view At(Address a) const;
  uint32_t KeyOf(std::string_view key);

  HitFormat format_;
  char end_;
  std::string folder_key_;
  std::vector<PageBuffer> blocks_;
  size_t used_ = 0;  // in the last block
  PagedVector<Hit> hits_;
  Address last_folder_at_ = kNone;  // the folder of the last hit
  // Keys that compare equal are the same text once ASCII letters are folded: one id per folded key.
  std::unordered_map<std::string, uint32_t> key_of_;
  std::vector<std::string> key_texts_;
  std::string last_key_;  // hits of one folder often share their key
  uint32_t last_key_id_ = 0;
  bool has_last_key_ = false;
};

}  // namespace quelstor::cli
