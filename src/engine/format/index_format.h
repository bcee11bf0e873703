// The two index files of a database, named after its RealName in the databases folder:
//
//   RealName.dbt (items)   ";Databases - NOT EDIT - v.2020", then one line per file or folder:
//                          FolderNumber[///]Name[///]Type[///]Size[///]Modified
//   RealName.prt (folders) no header; line k is  k[///]/full/path/of/folder/
//
// UTF-8, CR LF after every line. Type is one letter: "a" file, "A" file that is a link, "f" folder
// (its contents are under its own folder record), "F" folder that is a link or a mount point (listed,
// never entered). Size is bytes (0 for folders); Modified is local wall-clock Unix seconds.
// Folder numbers rise by one per folder line, and never decrease from one item line to the next, so
// readers map FolderNumber to a folder by line index alone.
//
// This header is the only place that writes or splits these lines: the index writer, the search,
// the name index, the browser and the indexing run all go through it, so that what the name index
// calls a name is what a search matches.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app_folders.h"

namespace quelstor {

inline constexpr std::string_view kItemFileHeader = ";Databases - NOT EDIT - v.2020";
inline constexpr std::string_view kItemFileExt = ".dbt";
inline constexpr std::string_view kFolderFileExt = ".prt";
inline constexpr std::string_view kIndexLineEnd = "\r\n";

inline std::string ItemFilePath(const std::string& databases_folder, std::string_view real_name) {
  return databases_folder + std::string(real_name) + std::string(kItemFileExt);
}
inline std::string FolderFilePath(const std::string& databases_folder, std::string_view real_name) {
  return databases_folder + std::string(real_name) + std::string(kFolderFileExt);
}

// ---- Writing. The writer's hot loop formats every record through these: no allocation beyond the
// growth of `out`.

// The bytes of a name that a record cannot hold, CR and LF: each is written as "?" so that a record
// stays one line (the length does not change). Opening a hit finds the real name again from this rule
// (search/stored_path.h).
constexpr bool RecordNameReplaces(char c) {
  return c == '\r' || c == '\n';
}

// A name or path as written in a record.
inline void AppendRecordName(std::string& out, std::string_view name) {
  const size_t start = out.size();
  out.append(name);
  for (size_t i = start; i < out.size(); ++i)
    if (RecordNameReplaces(out[i])) out[i] = '?';
}

template <class Int>
void AppendRecordNumber(std::string& out, Int v) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

// The type letter of an item record: "f" and "F" are folders, any other letter a file.
inline bool IsFolderType(char type) {
  return type == 'f' || type == 'F';
}

// "number[///]path" and the line end.
inline void AppendFolderLine(std::string& out, int32_t number, std::string_view path) {
  AppendRecordNumber(out, number);
  out.append(kFieldSep);
  AppendRecordName(out, path);
  out.append(kIndexLineEnd);
}

// "folder[///]name[///]type[///]size[///]modified" and the line end. Returns where the name, as
// written, starts in `out`: the name index takes its trigrams from those bytes.
inline size_t AppendItemLine(std::string& out, int32_t folder, std::string_view name, char type, int64_t size,
                             int64_t modified) {
  AppendRecordNumber(out, folder);
  out.append(kFieldSep);
  const size_t name_at = out.size();
  AppendRecordName(out, name);
  out.append(kFieldSep);
  out.push_back(type);
  out.append(kFieldSep);
  AppendRecordNumber(out, size);
  out.append(kFieldSep);
  AppendRecordNumber(out, modified);
  out.append(kIndexLineEnd);
  return name_at;
}

// "folder[///]field[///]field..." and the line end: an item line whose fields after the folder
// number are carried over as they come, for a converter from an older layout whose lines may hold
// more or fewer fields than the writer's five. Each field is written as a record name.
template <class Fields>
void AppendItemFieldsLine(std::string& out, int64_t folder, const Fields& fields) {
  AppendRecordNumber(out, folder);
  for (std::string_view field : fields) {
    out.append(kFieldSep);
    AppendRecordName(out, field);
  }
  out.append(kIndexLineEnd);
}

// ---- Reading. Lines are taken without their line end.

// The first two fields of an item line: FolderNumber is the text before the first field separator,
// Name the text between it and the second. This is the name a search matches and the name index
// keys (format/name_index_format.h). False when the line lacks either separator.
struct ItemHead {
  std::string_view folder_number;
  std::string_view name;
};

// Called for every line a search tests, so it finds each separator with one byte search: the folder
// number holds no "[", and a name holds no "/", so the second separator starts one byte before the
// first "/" after the name; any other line takes the plain search for the separator.
inline bool SplitItemHead(std::string_view line, ItemHead& head) {
  size_t s1 = line.find('[');
  if (s1 == std::string_view::npos) return false;
  if (line.compare(s1, kFieldSep.size(), kFieldSep) != 0) {
    s1 = line.find(kFieldSep, s1);
    if (s1 == std::string_view::npos) return false;
  }
  const size_t from = s1 + kFieldSep.size();
  const size_t slash = line.find('/', from);
  size_t s2 = (slash != std::string_view::npos && slash > from) ? slash - 1 : std::string_view::npos;
  if (s2 == std::string_view::npos || line.compare(s2, kFieldSep.size(), kFieldSep) != 0) {
    s2 = line.find(kFieldSep, from);
    if (s2 == std::string_view::npos) return false;
  }
  head.folder_number = line.substr(0, s1);
  head.name = line.substr(from, s2 - from);
  return true;
}

// The fields of one item line, as views into it: the head as SplitItemHead takes it, then one type
// letter followed directly by the third separator, the size up to the fourth, the rest is the time.
struct ItemRecord {
  std::string_view folder_number;
  std::string_view name;
  char type = 0;
  std::string_view size;
  std::string_view modified;
};

// Splits an item line. Returns false for a line that does not have that shape.
bool ParseItemLine(std::string_view line, ItemRecord& out);

// The two fields of a folder line: the number before the first field separator, the path after it.
struct FolderRecord {
  std::string_view number;
  std::string_view path;
};

// Splits a folder line at its first field separator; false when it has none.
inline bool SplitFolderLine(std::string_view line, FolderRecord& out) {
  const size_t sep = line.find(kFieldSep);
  if (sep == std::string_view::npos) return false;
  out.number = line.substr(0, sep);
  out.path = line.substr(sep + kFieldSep.size());
  return true;
}

// Whether `text` is `number` exactly as the writer writes it: decimal, no sign, no leading zero.
bool IsWrittenNumber(std::string_view text, int64_t number);

// The next line of `bytes` (ended by LF, the LF and a CR before it dropped), which loses it; false
// when `bytes` is empty. For readers that hold a whole index file in memory.
inline bool TakeIndexLine(std::string_view& bytes, std::string_view& line) {
  if (bytes.empty()) return false;
  const size_t nl = bytes.find('\n');
  line = bytes.substr(0, nl);
  bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

}  // namespace quelstor
