#include "printed_hits.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "core/text_util.h"
#include "search/hit_export.h"
#include "search/results_list.h"
#include "terminal_text.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {
constexpr size_t kFirstBlock = size_t{64} << 10;
constexpr size_t kLargestBlock = size_t{2} << 20;  // whole huge pages (page_buffer.h)
constexpr size_t kOutputChunk = size_t{256} << 10;
constexpr size_t kMaxVarint = 10;  // a 64-bit length, 7 bits a byte

char* PutVarint(char* p, size_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<char>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<char>(v);
  return p;
}

size_t GetVarint(const char*& p) {
  size_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= static_cast<size_t>(b & 0x7F) << shift;
    if (b < 0x80) return v;
  }
}

// The printed line of one hit, its end included, as stored bytes (no terminal escapes).
void AppendHitLine(std::string& out, HitFormat format, char end, const TFoundFile& f) {
  switch (format) {
    case HitFormat::kPath:
      out.append(f.Folder).append(f.Name).push_back(end);
      return;
    case HitFormat::kTsv:
      for (int c = 1; c <= TFoundFile::kFieldCount; ++c) {
        if (c > 1) out.push_back('\t');
        out.append(TsvEscape(f.Field(c)));
      }
      out.push_back(end);
      return;
    case HitFormat::kCsv:
      AppendCsvRow(out, f);
      return;
    case HitFormat::kJson:
      AppendJsonLine(out, f);
      return;
  }
}
}  // namespace

std::optional<HitFormat> ParseHitFormat(std::string_view text) {
  if (text == "path") return HitFormat::kPath;
  if (text == "tsv") return HitFormat::kTsv;
  if (text == "csv") return HitFormat::kCsv;
  if (text == "json") return HitFormat::kJson;
  return std::nullopt;
}

HitPrinter::HitPrinter(std::ostream& out, HitFormat format, bool print0)
    : out_(out),
      format_(format),
      end_(print0 ? '\0' : '\n'),
      escape_(format == HitFormat::kPath && !print0 && IsTerminal(out)) {
  if (format_ == HitFormat::kCsv) buf_ = CsvHeader();
}

void HitPrinter::Print(const TFoundFile& hit) {
  if (escape_) {
    buf_.append(EscapeControls(hit.Folder)).append(EscapeControls(hit.Name)).push_back(end_);
  } else {
    AppendHitLine(buf_, format_, end_, hit);
  }
  if (buf_.size() >= kOutputChunk) Flush();
}

void HitPrinter::Flush() {
  out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  buf_.clear();
}

PrintedHits::PrintedHits(HitFormat format, bool print0, const ShownText& shown)
    : format_(format), end_(print0 ? '\0' : '\n'), folder_key_(ExtensionKeyOf(ExtensionOf("", 'f', shown))) {}

PrintedHits::Address PrintedHits::Add(std::string_view bytes) {
  const size_t need = kMaxVarint + bytes.size();
  if (blocks_.empty() || used_ + need > blocks_.back().size()) {
    const size_t next = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size() * 2, kLargestBlock);
    blocks_.emplace_back(std::max(next, need));
    if (!blocks_.back().data()) throw std::bad_alloc();
    used_ = 0;
  }
  const Address at = (static_cast<Address>(blocks_.size() - 1) << 32) | used_;
  char* const start = blocks_.back().data() + used_;
  char* p = PutVarint(start, bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  used_ += static_cast<size_t>(p - start) + bytes.size();
  return at;
}

std::string_view PrintedHits::At(Address a) const {
  const char* p = blocks_[a >> 32].data() + (a & 0xFFFFFFFFu);
  const size_t n = GetVarint(p);
  return {p, n};
}

uint32_t PrintedHits::KeyOf(std::string_view key) {
  if (has_last_key_ && key == last_key_) return last_key_id_;
  auto [it, added] = key_of_.emplace(AsciiUpper(key), static_cast<uint32_t>(key_texts_.size()));
  if (added) key_texts_.emplace_back(key);
  last_key_.assign(key);
  has_last_key_ = true;
  return last_key_id_ = it->second;
}

bool PrintedHits::Found(TFoundFile&& f) {
  if (format_ == HitFormat::kPath) {
    if (last_folder_at_ == kNone || f.Folder != At(last_folder_at_)) last_folder_at_ = Add(f.Folder);
    hits_.push_back({Add(f.Name), last_folder_at_, KeyOf(f.ExtensionKey)});
    return true;
  }
  std::string line;
  AppendHitLine(line, format_, end_, f);
  hits_.push_back({Add(line), kNone, KeyOf(f.ExtensionKey)});
  return true;
}

bool PrintedHits::FoundFields(const FoundHit& hit) {
  if (format_ != HitFormat::kPath) return Found(hit.Make());
  std::string_view key = folder_key_;
  if (hit.type != 'f' && hit.type != 'F') {
    // ExtensionKeyOf(ExtensionOf(...)) without building the folder word a file never needs, nor a
    // string per hit.
    const size_t dot = hit.name.rfind('.');
    key = ExtensionKeyView(dot == std::string_view::npos ? std::string_view() : hit.name.substr(dot));
  }
  // Compared with its stored copy: the hits of a folder come together.
  if (last_folder_at_ == kNone || hit.folder != At(last_folder_at_)) last_folder_at_ = Add(hit.folder);
  hits_.push_back({Add(hit.name), last_folder_at_, KeyOf(key)});
  return true;
}

std::unique_ptr<FoundSink> PrintedHits::Fork() const {
  if (format_ != HitFormat::kPath) return nullptr;
  return std::unique_ptr<FoundSink>(new PrintedHits(format_, end_, folder_key_));
}

void PrintedHits::Join(FoundSink& later_sink) {
  auto& later = static_cast<PrintedHits&>(later_sink);
  if (later.hits_.empty()) return;
  // The later blocks follow this sink's; an address names its block in its high half.
  const Address shift = static_cast<Address>(blocks_.size()) << 32;
  auto moved = [&](Address a) { return a == kNone ? kNone : a + shift; };
  for (auto& block : later.blocks_) blocks_.push_back(std::move(block));
  used_ = later.used_;
  // The fork numbered its keys on its own.
  std::vector<uint32_t> key(later.key_texts_.size());
  for (size_t k = 0; k < key.size(); ++k) key[k] = KeyOf(later.key_texts_[k]);
  for (size_t i = 0; i < later.hits_.size(); ++i) {
    const Hit& h = later.hits_[i];
    hits_.push_back({moved(h.bytes), moved(h.folder), key[h.key]});
  }
  // The last folder kept here is no longer the last block's.
  last_folder_at_ = kNone;
  later.blocks_.clear();
  later.hits_ = {};
}

size_t PrintedHits::held_bytes() const {
  size_t n = hits_.held_bytes();
  for (const auto& b : blocks_) n += b.size();
  return n;
}

namespace {
// The printed bytes, handed to the stream 256 KB at a time. The block's pages are present from the
// start: a growing string faults them in one by one, and a page fault is dear on a virtual machine.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out), buf_(kOutputChunk) {}
  ~Output() { Flush(); }

  void Append(std::string_view s) {
    if (s.size() > buf_.size() - used_) {
      Flush();
      if (s.size() > buf_.size()) {  // longer than the block (or no block): straight to the stream
        out_.write(s.data(), static_cast<std::streamsize>(s.size()));
        return;
      }
    }
    std::memcpy(buf_.data() + used_, s.data(), s.size());
    used_ += s.size();
  }

  void Flush() {
    if (used_ > 0) out_.write(buf_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  std::ostream& out_;
  PageBuffer buf_;
  size_t used_ = 0;
};
}  // namespace

void PrintedHits::Print(std::ostream& out, size_t limit) const {
  // Rank of each key in the engine's order; then a counting sort, which keeps the order found.
  std::vector<uint32_t> by_key(key_texts_.size());
  for (uint32_t i = 0; i < by_key.size(); ++i) by_key[i] = i;
  std::sort(by_key.begin(), by_key.end(),
            [&](uint32_t a, uint32_t b) { return CompareExtensionKeys(key_texts_[a], key_texts_[b]) < 0; });
  std::vector<size_t> start(key_texts_.size() + 1, 0);
  std::vector<uint32_t> rank(key_texts_.size());
  for (uint32_t r = 0; r < by_key.size(); ++r) rank[by_key[r]] = r;
  for (size_t i = 0; i < hits_.size(); ++i) ++start[rank[hits_[i].key] + 1];
  for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
  // The order is the one large table made here: its pages are made present in one call.
  PageBuffer order_block(std::max<size_t>(hits_.size(), 1) * sizeof(uint32_t));
  if (!order_block.data()) throw std::bad_alloc();
  const std::span<uint32_t> all_order(reinterpret_cast<uint32_t*>(order_block.data()), hits_.size());
  for (uint32_t i = 0; i < hits_.size(); ++i) all_order[start[rank[hits_[i].key]]++] = i;
  const std::span<const uint32_t> order = all_order.first(std::min(limit, all_order.size()));

  Output output(out);
  if (format_ == HitFormat::kCsv) output.Append(CsvHeader());
  // Paths on a terminal show their control bytes as escapes; anything else gets the stored bytes.
  if (format_ == HitFormat::kPath && end_ == '\n' && IsTerminal(out)) {
    for (uint32_t i : order) {
      const Hit& h = hits_[i];
      if (h.folder != kNone) output.Append(EscapeControls(At(h.folder)));
      output.Append(EscapeControls(At(h.bytes)));
      if (h.folder != kNone) output.Append(std::string_view(&end_, 1));
    }
    return;
  }
  for (uint32_t i : order) {
    const Hit& h = hits_[i];
    if (h.folder != kNone) output.Append(At(h.folder));
    output.Append(At(h.bytes));
    if (h.folder != kNone) output.Append(std::string_view(&end_, 1));
  }
}

}  // namespace quelstor::cli
