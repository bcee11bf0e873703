// Hits written for other programs: CSV (the window's Export of results and `qel search --format csv`
// write the same bytes) and JSON Lines (`qel search --format json`).
//
// CSV: the header below, then one row per hit; RFC 4180 quoting (a field holding a comma, a double
// quote, CR or LF is quoted, its quotes doubled), every line ending in CR LF, names and folders as the
// bytes stored in the index, whatever their encoding.
//
// JSON Lines: one object per hit, ending in LF, keys in this order: name, folder, extension, size,
// modified, database (texts), size_bytes, modified_unix (numbers), type ("file" or "folder"), then
// name_hex / folder_hex when needed. Every string is valid UTF-8: a byte that does not belong to a
// valid UTF-8 sequence becomes U+FFFD, and where that happens in the name or the folder, the object
// also carries name_hex / folder_hex, the stored bytes in lower-case hex, so nothing is lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "search/found_file.h"

namespace quelstor {

// "Name,Folder,Extension,Size,Modified,Database,SizeBytes,ModifiedISO" and CR LF.
std::string CsvHeader();

// The CSV row of one hit, CR LF included: Name, Folder, Extension, SizeText, ModifiedText, Database,
// SizeBytes, then ModifiedSeconds as IsoDateTime.
void AppendCsvRow(std::string& out, const TFoundFile& hit);

// The JSON object of one hit and LF.
void AppendJsonLine(std::string& out, const TFoundFile& hit);

// Stored seconds (local wall-clock time, core/unix_time.h) as "YYYY-MM-DDTHH:MM:SS", with no zone:
// the moment is the wall-clock time it was stored as.
std::string IsoDateTime(int64_t unix_seconds);

}  // namespace quelstor
