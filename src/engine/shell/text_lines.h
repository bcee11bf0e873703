// Line access shared by the two readers of the shell's own text files (qel.ini and the language
// files): both are UTF-8, may start with a byte-order mark, and end their lines with CR LF, LF or CR.
// Positions in them are counted in characters, so a multi-byte separator never splits a text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quelstor {

// The lines of `content`, without their line ends. A leading UTF-8 byte-order mark is skipped; a
// final line end does not start another (empty) line.
std::vector<std::string_view> SplitTextLines(std::string_view content);

// Removes spaces and control characters (bytes up to 0x20, and 0x7F) from both ends.
std::string_view TrimSpaceAndControl(std::string_view s);

// The byte offset just after the first `count` characters of `s` (s.size() when it has fewer). A
// character is a complete UTF-8 sequence or, where the bytes are not valid UTF-8, a single byte.
size_t Utf8Offset(std::string_view s, size_t count);

// The number of UTF-8 characters of `s`, counted as Utf8Offset counts them.
size_t Utf8Length(std::string_view s);

}  // namespace quelstor
