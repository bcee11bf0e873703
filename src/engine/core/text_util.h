// Byte-string helpers shared by the engine: trims, splits and ASCII case. They work on bytes: only
// the ASCII letters change case, and any other byte (UTF-8 included) passes unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelstor {

// Without leading and trailing blanks and tabs (the values of Databases.ini, number texts).
std::string_view TrimBlanks(std::string_view s);
// Without leading and trailing blanks and control bytes (0x00-0x20): a search text, a typed line.
std::string_view TrimSpace(std::string_view s);

// The lines of `text`, ended by LF, CR LF or a lone CR; a last line without an end counts, an empty
// text gives no line. The views point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);
// The pieces of `text` between the occurrences of `sep` (not empty); a text ending in `sep` gives no
// empty last piece, an empty text gives none.
std::vector<std::string_view> SplitOn(std::string_view text, std::string_view sep);

// The program's one case fold: only 'A'-'Z' and 'a'-'z' change, every other byte (UTF-8 included)
// passes unchanged. The matcher lowers names and patterns with it, the name index keys its trigrams
// with it (format/name_index_format.h), and the text order compares with it; an index built with a
// different fold would make a search skip blocks that hold hits.
constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);

// Whether the bytes at `text` equal `lowered` (already AsciiLower'ed) once their ASCII letters are
// lowered; `text` must have lowered.size() bytes. Inline: the matcher's fast shapes and the block
// scan call it per candidate.
inline bool EqualFolded(const char* text, std::string_view lowered) {
  for (size_t i = 0; i < lowered.size(); ++i)
    if (AsciiLower(text[i]) != lowered[i]) return false;
  return true;
}

// Whether `s` ends with `tail`, byte for byte.
constexpr bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Comparisons of file names with the fold above (the catalogue's own names are ASCII).
constexpr bool StartsWithFolded(std::string_view s, std::string_view head) {
  if (s.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i)
    if (AsciiLower(s[i]) != AsciiLower(head[i])) return false;
  return true;
}
constexpr bool EndsWithFolded(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && StartsWithFolded(s.substr(s.size() - tail.size()), tail);
}

}  // namespace quelstor
