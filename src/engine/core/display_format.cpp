/*
 * Turns sizes, counts, durations and moments into display text, and reads durations back as
 * seconds for sorting. FromCLocale fills a DisplayFormat, whose separators and strftime patterns
 * the size, count and date functions then take as an argument. FormatDuration and ParseDuration
 * share the letters d, h, m, s and the two-digit width, so a change to one needs the same change
 * to the other.
 */
#include "core/display_format.h"

#include <langinfo.h>

#include <cstdio>
#include <ctime>

#include "core/database_entry.h"
#include "core/text_util.h"
#include "core/unix_time.h"

namespace quelstor {

DisplayFormat DisplayFormat::FromCLocale() {
  DisplayFormat f;
  const char* dec = nl_langinfo(RADIXCHAR);
  const char* thou = nl_langinfo(THOUSEP);
  // An empty item keeps the default: the "C" locale has no thousands separator, so counts there
  // still get a comma.
  if (dec && *dec) f.decimal_separator = dec;
  if (thou && *thou) f.thousands_separator = thou;
  const char* d = nl_langinfo(D_FMT);
  const char* t = nl_langinfo(T_FMT);
  if (d && *d) f.short_date = d;
  if (t && *t) f.long_time = t;
  return f;
}

std::string FormatSize(int64_t bytes, const DisplayFormat& fmt) {
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024, kTB = kGB * 1024;
  int64_t unit = 1;
  const char* name = "Bytes";
  // Strictly greater, so a count of exactly one unit stays in the smaller one; negative counts
  // stay in bytes.
  if (bytes > kTB) {
    unit = kTB, name = "TB";
  } else if (bytes > kGB) {
    unit = kGB, name = "GB";
  } else if (bytes > kMB) {
    unit = kMB, name = "MB";
  } else if (bytes > kKB) {
    unit = kKB, name = "KB";
  }
  // Hundredths, rounded half away from zero; 128 bits so the largest counts cannot overflow.
  __int128 scaled = static_cast<__int128>(bytes) * 100;
  __int128 half = unit / 2;
  // The division cuts toward zero, so half a unit is added first: 1536 bytes give (153600 + 512) /
  // 1024 = 150 hundredths, shown as "1.5 KB".
  __int128 hundredths = (scaled >= 0 ? scaled + half : scaled - half) / unit;
  bool negative = hundredths < 0;
  if (negative) hundredths = -hundredths;
  auto whole = static_cast<int64_t>(hundredths / 100);
  int frac = static_cast<int>(hundredths % 100);

  std::string out;
  if (negative && hundredths != 0) out += '-';
  if (whole != 0) out += std::to_string(whole);
  if (frac != 0) {
    out += fmt.decimal_separator;
    out += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) out += static_cast<char>('0' + frac % 10);
  }
  out += ' ';
  out += name;
  return out;
}

std::string FormatCount(int64_t count, const DisplayFormat& fmt) {
  std::string digits = std::to_string(count);
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before a digit when the digits left, itself included, are a multiple of
    // three: 1234567 gets one at i = 1 and at i = 4.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += fmt.thousands_separator;
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string FormatDuration(int32_t milliseconds) {
  if (milliseconds <= 0) return "0.5s";
  int32_t s = milliseconds / 1000;
  const int32_t parts[4] = {s / 86400, (s / 3600) % 24, (s / 60) % 60, s % 60};
  const char letters[4] = {'d', 'h', 'm', 's'};
  std::string out;
  char buf[16];
  for (int i = 0; i < 4; ++i) {
    if (parts[i] <= 0) continue;
    std::snprintf(buf, sizeof buf, "%.2d%c ", parts[i], letters[i]);
    out += buf;
  }
  return out.empty() ? "0.5s" : out;
}

int64_t ParseDuration(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return 0;
  const char letters[4] = {'d', 'h', 'm', 's'};
  const int64_t weights[4] = {86400, 3600, 60, 1};
  int64_t total = 0;
  for (int i = 0; i < 4; ++i) {
    size_t pos = text.find(letters[i]);
    if (pos == std::string_view::npos) continue;
    // Takes the two characters before the letter at most. For "0.5s" that is ".5", which is not
    // all digits and so adds 0.
    size_t from = pos >= 2 ? pos - 2 : 0;
    std::string_view digits = TrimBlanks(text.substr(from, pos - from));
    int64_t v = 0;
    bool whole = !digits.empty();
    for (char c : digits) whole = whole && c >= '0' && c <= '9';
    if (whole) v = ParseInt64(digits, 0);
    total += v * weights[i];
  }
  return total;
}

std::string FormatDateTime(int64_t unix_seconds, const DisplayFormat& fmt) {
  std::tm tm = UnixSecondsToTm(unix_seconds);
  char buf[256];
  std::string out;
  // strftime returns 0 when the text is empty or does not fit, and buf is then not to be read.
  if (std::strftime(buf, sizeof buf, fmt.short_date.c_str(), &tm) > 0) out = buf;
  if (tm.tm_hour != 0 || tm.tm_min != 0 || tm.tm_sec != 0) {
    if (std::strftime(buf, sizeof buf, fmt.long_time.c_str(), &tm) > 0) {
      out += ' ';
      out += buf;
    }
  }
  return out;
}

}  // namespace quelstor
