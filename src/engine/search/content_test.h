// The content filter of a search: does the file hold the words? Groups of words separated by "//"
// (one group holding is enough), words separated by spaces (all of a group must occur). Words are
// searched as bytes; a word not found as typed is converted from its own encoding to the file's
// guessed encoding and searched again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

// Flat word list; every group ends with kGroupEnd. No groups at all when the text is empty.
struct ContentQuery {
  std::vector<std::string> words;
};

ContentQuery ParseContentQuery(std::string_view content_text);

// The encoding of a text from its first bytes: "utf8bom" (EF BB BF), "ucs2le" (FF FE), "ucs2be"
// (FE FF), the name after a leading "{%encoding ", "utf8" when the bytes are valid UTF-8 (a sequence
// cut at the end of the sample counts as valid), else "cp1252".
std::string GuessEncoding(std::string_view first_bytes);

// The bytes re-encoded from one guessed encoding name to another with iconv; the converter is
// flushed at the end (some code pages hold back their last character). Same encodings: unchanged.
Result<std::string> ConvertEncoding(std::string_view bytes, std::string_view from, std::string_view to);

// The test for one entry: false for a folder, a missing or unreadable file; true for a readable file
// when the query has no groups; otherwise true when some group has all its words in the file.
bool ContentTestHolds(const std::string& full_path, bool is_folder, const ContentQuery& query,
                      bool whole_words, bool case_sensitive);

}  // namespace quelstor
