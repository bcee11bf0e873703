// A block of memory that costs few page faults: below 2 MB its pages are made present when it is
// allocated (one system call instead of a fault for every 4 KB touched, which on a virtual machine can
// cost more than the search itself); from 2 MB on it is made of whole huge pages, a fault per 2 MB.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace quelstor {

class PageBuffer {
 public:
  PageBuffer() = default;
  // At least `size` bytes; data() is nullptr when the memory cannot be had.
  explicit PageBuffer(size_t size);
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Replaces the block by one of `size` bytes holding the first `keep` bytes of this one; false (and
  // nothing changed) when the memory cannot be had.
  bool Grow(size_t size, size_t keep);

  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// An append-only sequence of plain records in PageBuffer blocks: a push_back never moves what is
// held (a std::vector grown by doubling copies everything at each step into fresh pages that fault
// one by one). A search with a few hits pays for one small block of 256 KB; the blocks after it are
// of 2 MB, whole huge pages.
template <class T>
class PagedVector {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= (size_t{256} << 10));

 public:
  void push_back(const T& value) {
    if (size_ == capacity_) {
      const size_t count = blocks_.empty() ? kFirst : kPerBlock;
      blocks_.emplace_back(count * sizeof(T));
      if (!blocks_.back().data()) {
        blocks_.pop_back();
        throw std::bad_alloc();
      }
      capacity_ += count;
    }
    At(size_) = value;
    ++size_;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return At(i); }
  // Bytes held by the blocks.
  size_t held_bytes() const {
    size_t n = 0;
    for (const auto& b : blocks_) n += b.size();
    return n;
  }

 private:
  static constexpr size_t kFirst = (size_t{256} << 10) / sizeof(T);
  static constexpr size_t kPerBlock = (size_t{2} << 20) / sizeof(T);
  T& At(size_t i) const {
    if (i < kFirst) return reinterpret_cast<T*>(blocks_[0].data())[i];
    i -= kFirst;
    return reinterpret_cast<T*>(blocks_[1 + i / kPerBlock].data())[i % kPerBlock];
  }
  std::vector<PageBuffer> blocks_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace quelstor
