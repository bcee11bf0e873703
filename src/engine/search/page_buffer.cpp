#include "search/page_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace quelstor {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;

// A block of whole huge pages on a huge-page boundary, the kernel asked to back it with huge pages;
// nullptr when no such mapping can be had. Its pages are not made present here: with huge pages a
// first touch costs one fault per 2 MB, and populating would make them 4 KB pages on kernels that
// populate before they collapse.
char* MapHuge(size_t size) {
  void* p = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  // The slack before and after the aligned block goes back at once.
  if (aligned > start) munmap(p, aligned - start);
  if (const uintptr_t tail = start + size + kHugePage - (aligned + size); tail > 0)
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  if (madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE) != 0) {
    munmap(reinterpret_cast<void*>(aligned), size);
    return nullptr;
  }
  return reinterpret_cast<char*>(aligned);
}
}  // namespace

PageBuffer::PageBuffer(size_t size) {
  if (size == 0) return;
  // From 2 MB on, whole huge pages: on a virtual machine that shadows the guest's page tables, each
  // 4 KB page costs a fault when first written even after MAP_POPULATE (measured: 32 MB written
  // 75-95 ms with 4 KB pages populated, 4-7 ms in huge pages).
  if (size >= kHugePage) {
    const size_t whole = (size + kHugePage - 1) & ~(kHugePage - 1);
    if (char* p = MapHuge(whole)) {
      data_ = p;
      size_ = whole;
      return;
    }
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED) return;
  data_ = static_cast<char*>(p);
  size_ = size;
}

bool PageBuffer::Grow(size_t size, size_t keep) {
  PageBuffer bigger(size);
  if (!bigger.data()) return false;
  if (keep > 0) std::memcpy(bigger.data(), data_, keep);
  *this = std::move(bigger);
  return true;
}

PageBuffer::~PageBuffer() {
  if (data_) munmap(data_, size_);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    if (data_) munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace quelstor
