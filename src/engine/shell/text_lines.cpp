#include "shell/text_lines.h"

#include "core/text_util.h"

namespace quelstor {

namespace {
bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
// The bytes of the character at `i`: a complete UTF-8 sequence, or one byte of anything else (a stray
// continuation byte never joins the character before it).
size_t CharLength(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if (!IsContinuation(s[i + k])) return 1;
  return n;
}
bool IsSpaceOrControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b <= 0x20 || b == 0x7F;
}
}  // namespace

std::vector<std::string_view> SplitTextLines(std::string_view content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  return SplitLines(content);
}

std::string_view TrimSpaceAndControl(std::string_view s) {
  while (!s.empty() && IsSpaceOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpaceOrControl(s.back())) s.remove_suffix(1);
  return s;
}

size_t Utf8Offset(std::string_view s, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; seen < count && i < s.size(); ++seen) i += CharLength(s, i);
  return i;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) ++n;
  return n;
}

}  // namespace quelstor
