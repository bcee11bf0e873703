// The older "v5" generation's files and their conversion to the current ones.
//
// v5 text files (registry, ".prt", ".dbt") are UTF-16 little-endian with a byte-order mark.
//   ".prt": every line is eight characters the conversion drops, then the folder path.
//   ".dbt": a first line that is dropped, then lines of a folder number in the first seven
//           characters, one more character that is dropped, and fields separated by "/".
// The conversion gives the current layouts (index_format.h): UTF-8 without byte-order mark, CR LF
// after every line, fields separated by "[///]". Line positions and the dropped characters count
// bytes of the UTF-8 text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

// UTF-16LE code units (a last odd byte is ignored) as UTF-8; a unit that does not form a character
// (an unpaired surrogate) becomes "?".
std::string Utf16LeToUtf8(std::string_view bytes);

// A whole v5 text file re-encoded: UTF-8 without the byte-order mark, CR LF after every line.
std::string ReencodeV5Text(std::string_view utf16_bytes);

// Re-encodes the file at `path` in place.
Status ReencodeV5File(const std::string& path);

// A re-encoded v5 ".prt" as the current folder file: line k becomes "k[///]" + the line from its
// ninth byte on.
std::string ConvertV5Prt(std::string_view text);

// A re-encoded v5 ".dbt" as the current item file. An error names the line (1-based) whose first
// seven characters are not a folder number.
Result<std::string> ConvertV5Dbt(std::string_view text);

}  // namespace quelstor
