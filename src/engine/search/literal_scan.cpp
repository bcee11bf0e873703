#include "search/literal_scan.h"

#include <cstdint>
#include <cstring>

#include "core/text_util.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUELSTOR_HAVE_AVX2_SCAN 1
#endif

namespace quelstor {

namespace {

bool IsLower(unsigned char c) {
  return c >= 'a' && c <= 'z';
}

const char* ScanFoldedScalar(const char* p, const char* end, std::string_view needle) {
  const size_t m = needle.size();
  for (; static_cast<size_t>(end - p) >= m; ++p)
    if (EqualFolded(p, needle)) return p;
  return nullptr;
}

#if defined(__SSE2__)
// Bytes equal to `c`, or to its upper-case form when `c` is a lower-case letter: or-ing 0x20 maps
// exactly the two cases of a letter onto its lower case.
inline __m128i EqualsFolded(__m128i bytes, unsigned char c) {
  if (IsLower(c)) bytes = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
}
#endif

#if defined(QUELSTOR_HAVE_AVX2_SCAN)
// The same first-and-last-byte test as the 16-byte loop below, at 32 positions per step: the scan
// of a whole catalogue is most of a search that finds little, and most processors have AVX2. Built
// for AVX2 only in this function and called only when the processor says it has it. Returns where it
// stopped: a hit, or the first position it did not test (fewer than needle + 31 bytes before end).
__attribute__((target("avx2"))) const char* ScanAvx2(const char* p, const char* end, std::string_view needle,
                                                     bool fold, bool& found) {
  const size_t m = needle.size();
  const auto first = static_cast<unsigned char>(needle[0]);
  const auto last = static_cast<unsigned char>(needle[m - 1]);
  const __m256i v_first = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i v_last = _mm256_set1_epi8(static_cast<char>(last));
  const __m256i fold_first = _mm256_set1_epi8(fold && IsLower(first) ? 0x20 : 0);
  const __m256i fold_last = _mm256_set1_epi8(fold && IsLower(last) ? 0x20 : 0);
  while (static_cast<size_t>(end - p) >= m + 31) {
    const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), fold_first);
    const __m256i b =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m - 1)), fold_last);
    auto mask = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, v_first), _mm256_cmpeq_epi8(b, v_last))));
    while (mask != 0) {
      const int bit = __builtin_ctz(mask);
      if (fold ? EqualFolded(p + bit, needle) : std::memcmp(p + bit, needle.data(), m) == 0) {
        found = true;
        return p + bit;
      }
      mask &= mask - 1;
    }
    p += 32;
  }
  found = false;
  return p;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

const char* ScanLiteral(const char* p, const char* end, std::string_view needle, bool fold) {
  const size_t m = needle.size();
  if (m == 0) return p;
  if (static_cast<size_t>(end - p) < m) return nullptr;
#if defined(QUELSTOR_HAVE_AVX2_SCAN)
  if (HasAvx2() && static_cast<size_t>(end - p) >= m + 31) {
    bool found;
    p = ScanAvx2(p, end, needle, fold, found);
    if (found) return p;
  }
#endif
#if defined(__SSE2__)
  // Test the first and the last byte of the needle at 16 positions at once; compare the rest only
  // where both agree.
  const auto first = static_cast<unsigned char>(needle[0]);
  const auto last = static_cast<unsigned char>(needle[m - 1]);
  while (static_cast<size_t>(end - p) >= m + 15) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
    __m128i both = fold ? _mm_and_si128(EqualsFolded(a, first), EqualsFolded(b, last))
                        : _mm_and_si128(_mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(first))),
                                        _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(last))));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(both));
    while (mask != 0) {
      int bit = __builtin_ctz(mask);
      if (fold ? EqualFolded(p + bit, needle) : std::memcmp(p + bit, needle.data(), m) == 0) return p + bit;
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  if (!fold) return static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), needle.data(), m));
  return ScanFoldedScalar(p, end, needle);
}

size_t CountLineEnds(const char* p, const char* end) {
  size_t n = 0;
#if defined(__SSE2__)
  // Each equal byte is 0xFF, i.e. -1: subtracting it counts up a byte counter. The 16 counters are
  // summed before any can pass 255.
  const __m128i nl = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    __m128i counts = _mm_setzero_si128();
    for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16)
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), nl));
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; p < end; ++p) n += *p == '\n';
  return n;
}

}  // namespace quelstor
