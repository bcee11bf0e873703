// The encodings of the text preview: the list the user picks from, the encoding chosen for a file's
// guessed name, and the decoding of its bytes for display. The guess itself is GuessEncoding
// (content_test.h), shared with the content filter; conversion goes through iconv.
//
// Viewer encodings are lower-case names: "utf8", "ansi", "utf8bom", "ucs2le", "ucs2be", "cp1250" to
// "cp1258", "cp437", "cp850", "cp852", "cp866", "cp874", "cp932", "cp936", "cp949", "cp950", "koi8",
// "iso88591", "iso88592". The empty name is automatic detection.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quelstor {

// The 27 items of the encoding list "ComboEncode", in order. Item 0 "Encode" is automatic detection;
// "UCS2LE " and "UCS2BE " carry a trailing blank.
std::span<const std::string_view> EncodingListItems();

// The viewer encoding an item of the list selects; "" for item 0 and for an index outside the list.
std::string ViewerEncodingOfItem(int index);

// The viewer encoding for a guessed encoding name (ASCII letters lowered): a name of the list stays,
// any other name (one written after "{%encoding ") gives "" (automatic detection).
std::string ViewerEncodingForGuess(std::string_view guessed);

// Automatic detection from a file's first bytes: a byte-order mark, else UTF-8 when the bytes are
// valid UTF-8, else "ansi". Never "": unlike the guess it does not follow a "{%encoding " line.
std::string DetectViewerEncoding(std::string_view first_bytes);

// The name iconv knows a viewer encoding by ("ansi" is "CP1252", "koi8" is "KOI8-R").
std::string IconvNameOf(std::string_view viewer_encoding);

// The bytes as UTF-8 for display in `encoding` ("" detects it from the bytes). A byte-order mark at
// the start is not shown; a byte (or UTF-16 unit) the encoding cannot map shows as U+FFFD and the
// decoding goes on; a character cut by the end of the bytes is dropped. Never fails.
// "ansi" is Windows-1252: Linux has no system single-byte code page, and GuessEncoding falls back to
// that one too.
std::string DecodeForViewer(std::string_view bytes, std::string_view encoding);

// The UTF-8 text with a line break put in wherever a line runs longer than `width` characters. A
// text viewer lays a line of a megabyte out in minutes, and wraps long lines to its width anyway.
std::string BreakLongLines(std::string_view utf8, size_t width);

// The length of the first `lines` lines of the text, their line ends included (the whole text when it
// has no more lines). A viewer takes seconds for every hundred thousand lines it is given.
size_t LengthOfLines(std::string_view text, size_t lines);

}  // namespace quelstor
