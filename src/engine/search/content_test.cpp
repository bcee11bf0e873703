/*
 * Tests whether a file's bytes contain the words of a content query. ParseContentQuery flattens
 * the text into words with a marker after each group; ContentTestHolds reads the whole file,
 * guesses its encoding and tries the groups in order until one holds. Each word is searched as
 * typed first, then converted to the file's encoding.
 */
#include "search/content_test.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/atomic_file.h"
#include "core/text_util.h"
#include "search/search_expression.h"
#include "search/wildcard.h"

namespace quelstor {

namespace {

// The length of the valid UTF-8 sequence at s[i], 0 when invalid, -1 when cut by the end of s.
int Utf8SequenceAt(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
  // so three. A continuation byte such as 0x80 fits no case and gives 0.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len <= 1) return len;
  // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 would lead past U+10FFFF.
  if (c == 0xC0 || c == 0xC1 || c > 0xF4) return 0;
  for (int k = 1; k < len; ++k) {
    if (i + k >= s.size()) return -1;
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return len;
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    int len = Utf8SequenceAt(s, i);
    // The sample may end in the middle of a character, which says nothing against UTF-8.
    if (len < 0) return true;
    if (len == 0) return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

// Our encoding names as iconv knows them.
std::string IconvName(std::string_view name) {
  if (name == "utf8" || name == "utf8bom") return "UTF-8";
  if (name == "ucs2le") return "UTF-16LE";
  if (name == "ucs2be") return "UTF-16BE";
  return AsciiUpper(name);
}

void FoldInPlace(std::string& s) {
  for (char& c : s) c = AsciiLower(c);
}

Result<std::string> ReadFileOfEntry(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a regular file passes. Folders, pipes and devices are refused
  // before any read; opening a pipe could block the search.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Error{"not a file: " + path};
  return ReadWholeFile(path);
}

bool GroupHolds(const std::vector<std::string>& words, size_t from, size_t to, const std::string& file,
                const std::string& file_encoding, bool whole_words, bool case_sensitive) {
  // The group's first word decides the source encoding for all of its words.
  const std::string group_encoding = GuessEncoding(words[from]);
  for (size_t i = from; i < to; ++i) {
    std::string word(TrimSpace(words[i]));
    if (!case_sensitive) FoldInPlace(word);
    // A whole word is one with a space on both sides in the file: "cat" is searched as " cat ".
    if (whole_words) word = " " + word + " ";
    if (file.find(word) != std::string::npos) continue;
    // A word that cannot be converted counts as not found, which fails the whole group.
    auto converted = ConvertEncoding(word, group_encoding, file_encoding);
    if (!converted || converted->empty() || file.find(*converted) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

ContentQuery ParseContentQuery(std::string_view text) {
  // The same splitting as the search text: groups at "//", words at single spaces; no wrapping.
  ContentQuery q;
  for (const auto& group : SplitSearchGroups(text)) {
    std::string_view rest = group;
    // "red car//blue" becomes red, car, marker, blue, marker. Trimming the rest after each word
    // keeps a run of spaces from producing empty words.
    for (size_t at; !rest.empty() && (at = rest.find(' ')) != std::string_view::npos;) {
      q.words.emplace_back(rest.substr(0, at));
      rest = TrimSpace(rest.substr(at + 1));
    }
    if (!rest.empty()) q.words.emplace_back(rest);
    q.words.emplace_back(kGroupEnd);
  }
  return q;
}

std::string GuessEncoding(std::string_view b) {
  if (b.substr(0, 3) == "\xEF\xBB\xBF") return "utf8bom";
  if (b.substr(0, 2) == "\xFF\xFE") return "ucs2le";
  if (b.substr(0, 2) == "\xFE\xFF") return "ucs2be";
  constexpr std::string_view kTag = "{%encoding ";
  if (b.substr(0, kTag.size()) == kTag) {
    std::string_view rest = b.substr(kTag.size());
    // "{%encoding cp1250}" gives "cp1250". Without a closing brace the name runs to the end of the
    // line, or of the sample.
    size_t end = rest.find_first_of("}\r\n");
    return std::string(TrimSpace(rest.substr(0, end)));
  }
  return IsUtf8(b) ? "utf8" : "cp1252";
}

Result<std::string> ConvertEncoding(std::string_view bytes, std::string_view from, std::string_view to) {
  const std::string f = IconvName(from), t = IconvName(to);
  // "utf8" and "utf8bom" share one iconv name, so text passes between them unchanged, byte order
  // mark included.
  if (f == t) return std::string(bytes);
  iconv_t cd = iconv_open(t.c_str(), f.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Error{"no converter from " + f + " to " + t};
  // Four output bytes per input byte plus 16 spare: 10 bytes get room for 56. If a result still
  // does not fit, iconv fails and an error is returned.
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* o = out.data();
  size_t out_left = out.size();
  size_t rc = iconv(cd, &in, &in_left, &o, &out_left);
  // Flush: a stateful converter may still hold the last character.
  if (rc != static_cast<size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &o, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return Error{"cannot convert from " + f + " to " + t};
  // iconv has counted out_left down, so with 56 bytes of room and 36 left the result is 20 bytes
  // long.
  out.resize(out.size() - out_left);
  return out;
}

bool ContentTestHolds(const std::string& full_path, bool is_folder, const ContentQuery& query,
                      bool whole_words, bool case_sensitive) {
  if (is_folder) return false;
  auto content = ReadFileOfEntry(full_path);
  if (!content) return false;
  std::string& file = *content;
  const std::string file_encoding = GuessEncoding(std::string_view(file).substr(0, 1024));
  if (!case_sensitive) FoldInPlace(file);
  size_t from = 0;
  for (size_t i = 0; i < query.words.size(); ++i) {
    if (query.words[i] != kGroupEnd) continue;
    // A group with no words between its markers holds for any file that could be read.
    if (from == i || GroupHolds(query.words, from, i, file, file_encoding, whole_words, case_sensitive))
      return true;
    from = i + 1;
  }
  // Reached with no group holding, so it is true only for a query without groups.
  return query.words.empty();
}

}  // namespace quelstor
