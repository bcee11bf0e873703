// A block of memory whose pages are made present when it is allocated: one system call instead of a
// page fault for every 4 KB touched, which on a virtual machine can cost more than the search itself.
#pragma once

#include <cstddef>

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

  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace quelstor
