/*
 * Decodes a file's bytes to UTF-8 for the preview and offers two helpers that bound the length and
 * the number of lines a viewer gets. A list item or a guessed name becomes a lower-case viewer
 * encoding, which is mapped to an iconv name just before conversion; an empty name makes the
 * decoder detect the encoding from the first 1024 bytes. The line helpers expect decoded text, and
 * no function keeps state between calls.
 */
#include "search/text_encoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "core/text_util.h"
#include "search/content_test.h"

namespace quelstor {

namespace {

// The position in this array is the index ViewerEncodingOfItem takes, so the order matters.
// Lookups go through ItemEncoding, which makes "UCS2LE " match "ucs2le".
constexpr std::array<std::string_view, 27> kItems = {
    "Encode", "UTF8",   "ANSI",   "UTF8BOM", "UCS2LE ", "UCS2BE ", "CP1250", "CP1251",   "CP1252",
    "CP1253", "CP1254", "CP1255", "CP1256",  "CP1257",  "CP1258",  "CP437",  "CP850",    "CP852",
    "CP866",  "CP874",  "CP932",  "CP936",   "CP949",   "CP950",   "KOI8",   "ISO88591", "ISO88592"};

// An item of the list as a viewer encoding: lowered, without the trailing blank.
std::string ItemEncoding(std::string_view item) {
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return AsciiLower(item);
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";      // U+FEFF as UTF-8

}  // namespace

std::string IconvNameOf(std::string_view encoding) {
  if (encoding == "utf8" || encoding == "utf8bom") return "UTF-8";
  if (encoding == "ansi") return "CP1252";
  if (encoding == "ucs2le") return "UTF-16LE";
  if (encoding == "ucs2be") return "UTF-16BE";
  if (encoding == "koi8") return "KOI8-R";
  if (encoding == "iso88591") return "ISO-8859-1";
  if (encoding == "iso88592") return "ISO-8859-2";
  // The remaining names of the list differ from the iconv name only in case: "cp1251" becomes
  // "CP1251".
  std::string out(encoding);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::span<const std::string_view> EncodingListItems() {
  return kItems;
}

std::string ViewerEncodingOfItem(int index) {
  if (index <= 0 || static_cast<size_t>(index) >= kItems.size()) return {};
  return ItemEncoding(kItems[static_cast<size_t>(index)]);
}

std::string ViewerEncodingForGuess(std::string_view guessed) {
  const std::string name = AsciiLower(guessed);
  // Starts at 1 so that a guess of "encode", the lowered text of item 0, is not taken for an
  // encoding.
  for (size_t i = 1; i < kItems.size(); ++i)
    if (ItemEncoding(kItems[i]) == name) return name;
  return {};
}

std::string DetectViewerEncoding(std::string_view first_bytes) {
  // The guess also follows a leading "{%encoding " line; without its first byte the line is no
  // longer that tag, and the bytes are judged by themselves (a file with the tag has no BOM).
  if (!first_bytes.empty() && first_bytes.front() == '{') first_bytes.remove_prefix(1);
  std::string guessed = GuessEncoding(first_bytes);
  if (guessed == "cp1252") return "ansi";
  return guessed;
}

std::string DecodeForViewer(std::string_view bytes, std::string_view encoding) {
  const std::string chosen =
      encoding.empty() ? DetectViewerEncoding(bytes.substr(0, 1024)) : std::string(encoding);
  const bool utf16 = chosen == "ucs2le" || chosen == "ucs2be";
  iconv_t cd = iconv_open("UTF-8", IconvNameOf(chosen).c_str());
  // A name this iconv does not know falls back to Windows-1252; if that cannot be opened either,
  // the bytes go out unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);

  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2 + 16);
  char buf[16384];
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  for (;;) {
    char* o = buf;
    size_t o_left = sizeof buf;
    const size_t rc = iconv(cd, in_left ? &in : nullptr, in_left ? &in_left : nullptr, &o, &o_left);
    // Saved at once, because the append below may allocate and change errno.
    const int err = errno;
    out.append(buf, sizeof buf - o_left);
    if (rc != static_cast<size_t>(-1)) {
      if (in_left == 0) {
        // Flush: a stateful converter (CP1255) may still hold the last character.
        o = buf;
        o_left = sizeof buf;
        iconv(cd, nullptr, nullptr, &o, &o_left);
        out.append(buf, sizeof buf - o_left);
        break;
      }
      continue;
    }
    // The output buffer was full. Its contents are already appended and `in` has moved past the
    // converted bytes, so the next turn carries on from there.
    if (err == E2BIG) continue;
    if (err == EILSEQ) {
      out.append(kReplacement);
      // UTF-16 skips a whole unit to stay aligned on two bytes; the min covers a lone last byte.
      const size_t skip = utf16 ? std::min<size_t>(2, in_left) : 1;
      in += skip;
      in_left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (in_left == 0) break;
      continue;
    }
    break;  // EINVAL: a character cut by the end of the bytes
  }
  iconv_close(cd);
  // Checked after decoding, since a UTF-16 mark has also become these three bytes by now.
  if (std::string_view(out).substr(0, kUtf8Bom.size()) == kUtf8Bom) out.erase(0, kUtf8Bom.size());
  return out;
}

std::string BreakLongLines(std::string_view utf8, size_t width) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / std::max<size_t>(width, 1) + 1);
  size_t chars = 0;  // characters since the last line break
  for (char c : utf8) {
    const bool starts_char = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (c == '\n') {
      chars = 0;
    } else if (starts_char) {
      // The break goes in before a byte that starts a character, so no UTF-8 sequence is split,
      // and only once another character follows: at width 3 "abcdef" becomes "abc\ndef", while
      // "abc" stays as it is. Width 0 adds no breaks.
      if (width > 0 && chars == width) {
        out += '\n';
        chars = 0;
      }
      ++chars;
    }
    out += c;
  }
  return out;
}

size_t LengthOfLines(std::string_view text, size_t lines) {
  // Start of the first line not yet counted: for "a\nb\nc" and 2 lines it goes 0, 2, 4, and 4 is
  // returned.
  size_t at = 0;
  for (size_t n = 0; n < lines; ++n) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) return text.size();
    at = nl + 1;
  }
  return at;
}

}  // namespace quelstor
