// A block of memory whose pages are made present when it is allocated: one system call instead of a
// page fault for every 4 KB touched, which on a virtual machine can cost more than the search itself.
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

// An append-only sequence of plain records in PageBuffer blocks of 256 KB: a push_back never moves
// what is held (a std::vector grown by doubling copies everything at each step into fresh pages that
// fault one by one), and a search with a few hits pays for one small block.
template <class T>
class PagedVector {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= (size_t{256} << 10));

 public:
  void push_back(const T& value) {
    if (size_ == blocks_.size() * kPerBlock) {
      blocks_.emplace_back(kPerBlock * sizeof(T));
      if (!blocks_.back().data()) {
        blocks_.pop_back();
        throw std::bad_alloc();
      }
    }
    Block(size_)[size_ % kPerBlock] = value;
    ++size_;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return Block(i)[i % kPerBlock]; }
  // Bytes held by the blocks.
  size_t held_bytes() const { return blocks_.size() * kPerBlock * sizeof(T); }

 private:
  static constexpr size_t kPerBlock = (size_t{256} << 10) / sizeof(T);
  T* Block(size_t i) const { return reinterpret_cast<T*>(blocks_[i / kPerBlock].data()); }
  std::vector<PageBuffer> blocks_;
  size_t size_ = 0;
};

}  // namespace quelstor
