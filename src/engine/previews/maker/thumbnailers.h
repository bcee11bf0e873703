// The desktop's thumbnailers (freedesktop entries in /usr/share/thumbnailers/*.thumbnailer), for the
// kinds of file no decoder here reads (videos, documents, raw photos...), used only when the user
// allows it: each is a program of someone else's, run on the file.
//
// A thumbnailer runs with an argument vector built from its Exec line (no shell ever sees the file
// name), in a temporary folder of its own that is removed afterwards, with stdin and stdout on
// /dev/null, in its own process group, and is killed with that group when it takes longer than the
// time allowed. Its output (a PNG, or any picture the decoders read) becomes a preview like any other.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "previews/maker/preview_maker.h"

namespace quelstor {

struct ThumbnailerEntry {
  std::string try_exec;  // the program that must exist ("" when not given)
  std::string exec;      // the command line with %i %u %o %s
  std::vector<std::string> mime_types;
};

// The entry of one .thumbnailer file; none when it has no [Thumbnailer Entry] with Exec and MimeType.
std::optional<ThumbnailerEntry> ParseThumbnailerEntry(std::string_view text);

// "*.ext" globs of the shared MIME database's globs2 file ("weight:type:glob"), as lowered extension ->
// type, the highest weight winning.
std::map<std::string, std::string> ParseMimeGlobs(std::string_view globs2);

// The argument vector of an Exec line for one file: words split at blanks (double quotes group),
// %i the path, %u its file:// URI, %o the output path, %s the size, %% a percent sign.
std::vector<std::string> ThumbnailerArgv(std::string_view exec, const std::string& input,
                                         const std::string& output, int size);

// The file's URI (every byte outside the unreserved set and "/" percent-encoded).
std::string FileUri(const std::string& path);

class Thumbnailers {
 public:
  // Reads the entries of `folder` and the MIME globs (an entry whose TryExec is missing is dropped).
  static Thumbnailers Load(const std::string& folder = "/usr/share/thumbnailers",
                           const std::string& globs2 = "/usr/share/mime/globs2");
  // The entry for a file of this name, by its extension's MIME type; null when none.
  const ThumbnailerEntry* For(std::string_view name) const;
  // Runs the entry's program on `path` with a time limit; the preview of its output.
  MadePreview Make(const ThumbnailerEntry& entry, const std::string& path, int timeout_ms = 10000) const;

  std::vector<ThumbnailerEntry> entries;
  std::map<std::string, std::string> types;  // extension -> MIME type
};

}  // namespace quelstor
