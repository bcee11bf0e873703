/*
 * Turns the text files of a v5 archive into the current layouts in two passes. The first decodes
 * UTF-16 to UTF-8, drops the mark and rewrites the line ends; the second cuts each line of that
 * text at fixed byte positions and writes it anew. The second pass has to run on re-encoded text,
 * since its offsets count UTF-8 bytes. No state is kept between calls, and only ReencodeV5File
 * touches the disk.
 */
#include "transfer/v5_convert.h"

#include <cstdint>

#include "core/atomic_file.h"
#include "core/database_entry.h"
#include "core/text_util.h"
#include "format/index_format.h"

namespace quelstor {

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, which Utf16LeToUtf8 ensures. The first
// byte tells the length of the sequence, each later one carries six bits: 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The fields of a v5 item line after its folder number, separated by "/": empty fields are kept, so
// that an empty rest is one empty field.
void SplitV5Fields(std::string_view rest, std::vector<std::string_view>& fields) {
  // The caller reuses one vector for all lines, so the fields of the line before must go first.
  // The new ones are views into `rest`; "a//b" gives "a", "" and "b".
  fields.clear();
  for (;;) {
    const size_t slash = rest.find('/');
    fields.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) return;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace

std::string Utf16LeToUtf8(std::string_view bytes) {
  const size_t units = bytes.size() / 2;
  // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended into the
  // upper bits of the unit.
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
  };
  std::string out;
  out.reserve(units + units / 2);
  for (size_t i = 0; i < units; ++i) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // Only the unpaired unit itself is consumed; the unit after it is decoded in its own turn.
    if (u >= 0xD800 && u <= 0xDFFF)
      out += '?';
    else
      AppendUtf8(out, u);
  }
  return out;
}

std::string ReencodeV5Text(std::string_view utf16_bytes) {
  const std::string utf8 = Utf16LeToUtf8(utf16_bytes);
  std::string_view text = utf8;
  // The byte-order mark goes; a file without one keeps its first character.
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::string_view line : SplitLines(text)) {
    out.append(line);
    out.append("\r\n");
  }
  return out;
}

Status ReencodeV5File(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return bytes.error();
  return WriteFileAtomically(path, ReencodeV5Text(*bytes));
}

std::string ConvertV5Prt(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Short lines are counted too, so that a folder's number stays its line's position; a line of
  // eight bytes or fewer gets an empty path.
  int32_t k = 0;
  for (std::string_view line : SplitLines(text))
    AppendFolderLine(out, k++, line.size() > 8 ? line.substr(8) : std::string_view());
  return out;
}

Result<std::string> ConvertV5Dbt(std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  out.append(kItemFileHeader);
  out.append(kIndexLineEnd);
  std::vector<std::string_view> fields;
  for (size_t i = 1; i < lines.size(); ++i) {
    // "     12 a//b" gives folder number 12 and the fields "a", "" and "b"; the eighth byte
    // belongs to neither part.
    const std::string_view line = lines[i];
    int64_t number = -1;
    if (!TryParseInt64(TrimBlanks(line.substr(0, 7)), number) || number < 0)
      return Error{"line " + std::to_string(i + 1) + " does not begin with a folder number: \"" +
                   std::string(line.substr(0, 7)) + "\""};
    SplitV5Fields(line.size() > 8 ? line.substr(8) : std::string_view(), fields);
    AppendItemFieldsLine(out, number, fields);
  }
  return out;
}

}  // namespace quelstor
