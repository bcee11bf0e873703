#include "printed_hits.h"

#include <algorithm>
#include <new>

#include "core/text_compare.h"
#include "search/results_list.h"
#include "search/search_expression.h"
#include "text_table.h"

namespace quelstor::cli {

namespace {
constexpr size_t kLargestBlock = size_t{1} << 20;

std::string KeyOf(const std::string& extension) {
  return TrimControl(extension).empty() ? std::string(kNoExtensionKey) : extension;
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
  char* at = blocks.back().data() + used.back();
  used.back() += n;
  return at;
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

void PrintedHits::Keep(std::initializer_list<std::string_view> parts, std::string_view key) {
  size_t n = 0;
  for (auto part : parts) n += part.size();
  char* p = BucketOf(key).Room(n);
  for (auto part : parts) p = std::copy(part.begin(), part.end(), p);
}

bool PrintedHits::Found(TFoundFile&& f) {
  std::string line;
  for (int c = 1; c <= TFoundFile::kFieldCount; ++c) {
    if (c > 1) line.push_back('\t');
    line.append(TsvEscape(f.Field(c)));
  }
  line.push_back(end_);
  Keep({line}, f.ExtensionKey);
  return true;
}

bool PrintedHits::FoundFields(const FoundHit& hit) {
  if (tsv_) return Found(hit.Make());
  std::string_view key = folder_key_;
  if (hit.type != 'f' && hit.type != 'F') {
    size_t dot = hit.name.rfind('.');
    key = dot == std::string_view::npos ? kNoExtensionKey : hit.name.substr(dot);
  }
  Keep({hit.folder, hit.name, std::string_view(&end_, 1)}, key);
  return true;
}

void PrintedHits::Print(std::ostream& out) const {
  std::vector<size_t> order(buckets_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return CompareTextA(key_texts_[a], key_texts_[b]) < 0; });
  for (size_t i : order) {
    const Bucket& b = buckets_[i];
    for (size_t k = 0; k < b.blocks.size(); ++k)
      out.write(b.blocks[k].data(), static_cast<std::streamsize>(b.used[k]));
  }
}

}  // namespace quelstor::cli
