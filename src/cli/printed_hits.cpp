#include "printed_hits.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/text_compare.h"
#include "search/results_list.h"
#include "search/search_expression.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {
constexpr size_t kLargestBlock = size_t{1} << 20;
constexpr size_t kOutputChunk = size_t{256} << 10;
constexpr char kFolder = 'F', kName = 'N', kLine = 'L';

std::string KeyOf(const std::string& extension) {
  return TrimControl(extension).empty() ? std::string(kNoExtensionKey) : extension;
}
}  // namespace

PrintedHits::PrintedHits(bool tsv, bool print0, const UiText& texts)
    : tsv_(tsv), end_(print0 ? '\0' : '\n'), folder_key_(KeyOf(ExtensionOf("", 'f', texts))) {}

std::string_view PrintedHits::Bucket::Add(char tag, std::string_view bytes) {
  const size_t n = 1 + sizeof(uint32_t) + bytes.size();
  if (blocks.empty() || used.back() + n > blocks.back().size()) {
    blocks.emplace_back(std::max(next_block, n));
    if (!blocks.back().data()) throw std::bad_alloc();
    used.push_back(0);
    next_block = std::min(next_block * 2, kLargestBlock);
  }
  char* at = blocks.back().data() + used.back();
  used.back() += n;
  at[0] = tag;
  const auto len = static_cast<uint32_t>(bytes.size());
  std::memcpy(at + 1, &len, sizeof len);
  std::memcpy(at + 1 + sizeof len, bytes.data(), bytes.size());
  return std::string_view(at + 1 + sizeof len, bytes.size());
}

PrintedHits::Bucket& PrintedHits::BucketOf(std::string_view key) {
  if (last_bucket_ && key == last_key_) return *last_bucket_;
  std::string folded(key);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  auto [it, added] = bucket_of_.emplace(std::move(folded), buckets_.size());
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
  if (hit.folder != b.last_folder) b.last_folder = b.Add(kFolder, hit.folder);
  b.Add(kName, hit.name);
  return true;
}

void PrintedHits::Print(std::ostream& out) const {
  std::vector<size_t> order(buckets_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return CompareTextA(key_texts_[a], key_texts_[b]) < 0; });
  std::string buffer;  // one stream write per 256 KB instead of three per hit
  buffer.reserve(kOutputChunk + 4096);
  for (size_t i : order) PrintBucket(out, buffer, buckets_[i]);
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

void PrintedHits::PrintBucket(std::ostream& out, std::string& buffer, const Bucket& b) const {
  std::string_view folder;
  for (size_t k = 0; k < b.blocks.size(); ++k) {
    for (const char *p = b.blocks[k].data(), *end = p + b.used[k]; p < end;) {
      uint32_t len;
      std::memcpy(&len, p + 1, sizeof len);
      const std::string_view bytes(p + 1 + sizeof len, len);
      if (*p == kFolder) {
        folder = bytes;
      } else {
        if (*p == kName) buffer.append(folder);
        buffer.append(bytes);
        if (*p == kName) buffer.push_back(end_);
        if (buffer.size() >= kOutputChunk) {
          out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
          buffer.clear();
        }
      }
      p = bytes.data() + bytes.size();
    }
  }
}

}  // namespace quelstor::cli
