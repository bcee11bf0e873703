#include "printed_hits.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/text_compare.h"
#include "core/text_util.h"
#include "search/results_list.h"
#include "search/search_expression.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {
constexpr size_t kLargestBlock = size_t{1} << 20;
constexpr size_t kOutputChunk = size_t{256} << 10;
constexpr char kFolder = 'F', kName = 'N', kLine = 'L';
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

std::string KeyOf(const std::string& extension) {
  return TrimSpace(extension).empty() ? std::string(kNoExtensionKey) : extension;
}
}  // namespace

PrintedHits::PrintedHits(bool tsv, bool print0, const UiText& texts)
    : tsv_(tsv), end_(print0 ? '\0' : '\n'), folder_key_(KeyOf(ExtensionOf("", 'f', texts))) {}

char* PrintedHits::Bucket::Room(size_t n) {
  if (blocks.empty() || used.back() + n > blocks.back().size()) {
    blocks.emplace_back(std::max(next_block, n));
    if (!blocks.back().data()) throw std::bad_alloc();
    used.push_back(0);
    next_block = std::min(next_block * 2, kLargestBlock);
  }
  return blocks.back().data() + used.back();
}

void PrintedHits::Bucket::Add(char tag, std::string_view bytes) {
  char* const at = Room(1 + kMaxVarint + bytes.size());
  char* p = at;
  *p++ = tag;
  p = PutVarint(p, bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  used.back() += static_cast<size_t>(p - at) + bytes.size();
}

void PrintedHits::Bucket::AddFolder(std::string_view folder) {
  const size_t most = std::min(folder.size(), last_folder.size());
  size_t shared = 0;
  for (uint64_t a, b; shared + 8 <= most; shared += 8) {  // 8 bytes a step: folders share ~70 bytes
    std::memcpy(&a, folder.data() + shared, 8);
    std::memcpy(&b, last_folder.data() + shared, 8);
    if (a != b) break;
  }
  while (shared < most && folder[shared] == last_folder[shared]) ++shared;
  const std::string_view rest = folder.substr(shared);
  char* const at = Room(1 + 2 * kMaxVarint + rest.size());
  char* p = at;
  *p++ = kFolder;
  p = PutVarint(p, shared);
  p = PutVarint(p, rest.size());
  std::memcpy(p, rest.data(), rest.size());
  used.back() += static_cast<size_t>(p - at) + rest.size();
  last_folder.resize(shared);
  last_folder.append(rest);
}

PrintedHits::Bucket& PrintedHits::BucketOf(std::string_view key) {
  if (last_bucket_ && key == last_key_) return *last_bucket_;
  auto [it, added] = bucket_of_.emplace(AsciiUpper(key), buckets_.size());
  if (added) {
    buckets_.emplace_back();
    key_texts_.emplace_back(key);
  }
  last_key_ = key_texts_[it->second];
  return *(last_bucket_ = &buckets_[it->second]);
}

bool PrintedHits::Found(TFoundFile&& f) {
  std::string line;
  for (int c = 1; c <= TFoundFile::kFieldCount; ++c) {
    if (c > 1) line.push_back('\t');
    line.append(TsvEscape(f.Field(c)));
  }
  line.push_back(end_);
  BucketOf(f.ExtensionKey).Add(kLine, line);
  return true;
}

bool PrintedHits::FoundFields(const FoundHit& hit) {
  if (tsv_) return Found(hit.Make());
  std::string_view key = folder_key_;
  if (hit.type != 'f' && hit.type != 'F') {
    size_t dot = hit.name.rfind('.');
    key = dot == std::string_view::npos ? kNoExtensionKey : hit.name.substr(dot);
  }
  Bucket& b = BucketOf(key);
  if (hit.folder != b.last_folder) b.AddFolder(hit.folder);
  b.Add(kName, hit.name);
  return true;
}

// The printed bytes, handed to the stream 256 KB at a time. The block's pages are present from the
// start: a growing string faults them in one by one, and a page fault is dear on a virtual machine.
class PrintedHits::Output {
 public:
  explicit Output(std::ostream& out) : out_(out), buf_(kOutputChunk) {}
  ~Output() { Flush(); }

  void Append(const char* p, size_t n) {
    if (n > buf_.size() - used_) {
      Flush();
      if (n > buf_.size()) {  // longer than the block (or no block): straight to the stream
        out_.write(p, static_cast<std::streamsize>(n));
        return;
      }
    }
    std::memcpy(buf_.data() + used_, p, n);
    used_ += n;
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

void PrintedHits::Print(std::ostream& out) const {
  std::vector<size_t> order(buckets_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return CompareTextA(key_texts_[a], key_texts_[b]) < 0; });
  Output output(out);
  for (size_t i : order) PrintBucket(output, buckets_[i]);
}

void PrintedHits::PrintBucket(Output& output, const Bucket& b) const {
  std::string folder;
  for (size_t k = 0; k < b.blocks.size(); ++k) {
    for (const char *p = b.blocks[k].data(), *end = p + b.used[k]; p < end;) {
      const char tag = *p++;
      if (tag == kFolder) {
        folder.resize(GetVarint(p));
        const size_t n = GetVarint(p);
        folder.append(p, n);
        p += n;
        continue;
      }
      const size_t n = GetVarint(p);
      if (tag == kName) output.Append(folder.data(), folder.size());
      output.Append(p, n);
      if (tag == kName) output.Append(&end_, 1);
      p += n;
    }
  }
}

}  // namespace quelstor::cli
