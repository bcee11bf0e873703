// From a path as the index stores it to the path on disk. Names are bytes on Linux and the index
// keeps them as they are, with one exception: a CR or LF byte, which would break a record's line, is
// written as "?" (format/index_format.h). A stored path with a "?" may therefore name an entry whose
// real name differs, and opening a hit has to find that entry again.
#pragma once

#include <string>
#include <string_view>

namespace quelstor {

enum class StoredPathOutcome {
  kFound,       // `path` holds the bytes of the entry on disk
  kMissing,     // some part of the path is not there (the disk may not be connected)
  kAmbiguous,   // a part with "?" matches `matches` (two or more) entries of its folder
  kUnreadable,  // a part with "?" could not be looked up: its folder `at` cannot be listed
};

struct ResolvedPath {
  StoredPathOutcome outcome = StoredPathOutcome::kMissing;
  std::string path;  // kFound: the real path, with the stored path's trailing "/" if it had one
  std::string at;    // otherwise: the stored path up to and including the part that failed
  int matches = 0;   // kAmbiguous: how many entries matched
  int error = 0;     // kUnreadable: the errno of listing the folder
};

// Whether the entry named `real` (bytes on disk) is written as `stored` in the index: the same bytes,
// except that every "?" of `stored` stands for a "?", a CR or an LF.
bool StoredNameMatches(std::string_view stored, std::string_view real);

// Resolves `stored` part by part from the root (or from the working folder for a relative path): a
// part without "?" is taken as it is and must exist; a part with "?" is looked up in its folder's
// listing and must match exactly one entry there, even when an entry of that very name exists (a
// real "?" and a line break stored as "?" cannot be told apart).
ResolvedPath ResolveStoredPath(std::string_view stored);

}  // namespace quelstor
