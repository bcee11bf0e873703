/*
 * Turns one hit at a time into text appended to the caller's string, as a CSV row or as a JSON
 * object on one line. The CSV side passes field bytes through AppendCsvField unchanged apart from
 * quoting. The JSON side sends each text through AppendJsonString, which asks Utf8SequenceAt about
 * every position and reports whether it replaced a byte; for the name and the folder that answer
 * decides whether AppendHex adds the raw bytes. AppendCsvRow does not write the header, so the
 * caller has to put CsvHeader before the first row.
 */
#include "search/hit_export.h"

#include <cstdio>

#include "core/database_entry.h"
#include "core/unix_time.h"

namespace quelstor {

namespace {

// The length of the valid UTF-8 sequence starting at s[i], or 0 when s[i] does not start one.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = at(i);
  if (b < 0x80) return 1;
  size_t len;
  // Only the second byte's range depends on the lead byte; later bytes take the full 80..BF. So E0
  // 80 80 is refused because 80 is below A0, and ED A0 80 because A0 is above 9F.
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;  // overlong below
    if (b == 0xED) hi = 0x9F;  // surrogates above
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;  // overlong below
    if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a text cut inside
  // a sequence.
  if (i + len > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return len;
}

// A JSON string of the bytes: quotes, backslashes and control bytes escaped, every byte outside a
// valid UTF-8 sequence written as U+FFFD. Returns whether any byte was replaced.
bool AppendJsonString(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  bool replaced = false;
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t len = Utf8SequenceAt(s, i);
    if (len == 0) {
      out.append("\xEF\xBF\xBD");
      replaced = true;
      // Steps over one byte only, so the next is judged afresh: in C3 28 the C3 is replaced and
      // the 28 stays as "(".
      ++i;
      continue;
    }
    if (len > 1) {
      out.append(s.substr(i, len));
    } else if (b == '"' || b == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(b));
    } else if (b < 0x20) {
      switch (b) {
        case '\b':
          out.append("\\b");
          break;
        case '\f':
          out.append("\\f");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '\t':
          out.append("\\t");
          break;
        default:
          out.append("\\u00");
          out.push_back(kHex[b >> 4]);
          out.push_back(kHex[b & 0xF]);
      }
    } else {
      out.push_back(static_cast<char>(b));
    }
    i += len;
  }
  out.push_back('"');
  return replaced;
}

// Writes the surrounding quotes itself; hex digits need no JSON escaping.
void AppendHex(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  out.push_back('"');
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    // With the outer quotes, a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

std::string CsvHeader() {
  return "Name,Folder,Extension,Size,Modified,Database,SizeBytes,ModifiedISO\r\n";
}

void AppendCsvRow(std::string& out, const TFoundFile& hit) {
  // This order has to match CsvHeader. Each of the seven fields brings its comma, so the time
  // follows without one.
  for (const std::string* field : {&hit.Name, &hit.Folder, &hit.Extension, &hit.SizeText, &hit.ModifiedText,
                                   &hit.Database, &hit.SizeBytes}) {
    AppendCsvField(out, *field);
    out.push_back(',');
  }
  // Holds only digits, signs, "T" and colons, so it needs no quoting.
  out.append(IsoDateTime(ParseInt64(hit.ModifiedSeconds)));
  out.append("\r\n");
}

void AppendJsonLine(std::string& out, const TFoundFile& hit) {
  out.append("{\"name\":");
  const bool name_replaced = AppendJsonString(out, hit.Name);
  out.append(",\"folder\":");
  const bool folder_replaced = AppendJsonString(out, hit.Folder);
  out.append(",\"extension\":");
  AppendJsonString(out, hit.Extension);
  out.append(",\"size\":");
  AppendJsonString(out, hit.SizeText);
  out.append(",\"modified\":");
  AppendJsonString(out, hit.ModifiedText);
  out.append(",\"database\":");
  AppendJsonString(out, hit.Database);
  // Numbers as the grid sorts them: a stored field that is not a whole number counts as 0.
  out.append(",\"size_bytes\":");
  out.append(std::to_string(ParseInt64(hit.SizeBytes)));
  out.append(",\"modified_unix\":");
  out.append(std::to_string(ParseInt64(hit.ModifiedSeconds)));
  const bool folder = hit.IsFolder();
  out.append(folder ? ",\"type\":\"folder\"" : ",\"type\":\"file\"");
  if (name_replaced) {
    out.append(",\"name_hex\":");
    AppendHex(out, hit.Name);
  }
  if (folder_replaced) {
    out.append(",\"folder_hex\":");
    AppendHex(out, hit.Folder);
  }
  out.append("}\n");
}

std::string IsoDateTime(int64_t unix_seconds) {
  const std::tm tm = UnixSecondsToTm(unix_seconds);
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give 2024-01.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace quelstor
