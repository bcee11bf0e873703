// The ZIP container of export archives, over libzip. Writing adds disk files under entry names and
// compresses each with deflate; reading extracts every entry of an archive into one folder.
//
// An archive is outside input: it may come from anywhere. Extraction therefore refuses, before it
// writes a single byte, an archive holding
// - an entry name that would leave the target folder: absolute ("/x", "\x"), a ".." component
//   ("../x", "a/../../x", "..\x") or a drive form ("C:\x", "C:x"); a backslash counts as a folder
//   separator, so "sub\a.prt" from a Windows writer lands in tmp/sub/a.prt;
// - a symbolic link or any other entry that is neither a file nor a folder;
// - entries whose declared sizes add up to more than the budget (free space, expansion ratio);
// and it stops with an error when an entry inflates to more than its header declared. Files are
// created without following symbolic links, so nothing lands outside the target folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quelstor {

struct ZipEntrySource {
  std::string entry_name;  // name inside the archive
  std::string disk_path;   // file whose bytes it holds
};

// Writes a new archive at `archive_path` (replacing a file there) holding `entries` in their order,
// each compressed with deflate at libzip's default level. On failure no archive is left behind and
// the error names the archive or the entry and says why.
Status WriteZipArchive(const std::string& archive_path, const std::vector<ZipEntrySource>& entries);

// The most bytes an archive of `archive_size` bytes may expand to: never more than `free_bytes`, and
// never more than kMaxExpansionRatio times its own size (with a floor of kExpansionFloor, so that a
// small archive of very regular text still unpacks).
inline constexpr uint64_t kMaxExpansionRatio = 200;
inline constexpr uint64_t kExpansionFloor = 64ull << 20;
uint64_t ExtractionBudget(uint64_t archive_size, uint64_t free_bytes);

// What an archive and every archive found inside it may write together: the limit is that of the
// outermost archive, and every extraction adds what it declares and what it writes to `used`, so that
// an archive cannot grow past the limit by nesting others that each stay below it.
struct ExpansionAccount {
  uint64_t limit = 0;
  uint64_t used = 0;
};

// Free bytes for an unprivileged writer on the file system holding `folder`.
Result<uint64_t> FreeBytesAt(const std::string& folder);

// The safe relative path of an entry name ("a/b.prt"), folders joined by "/", without a trailing
// "/". An error says why the name is refused. An entry that names only the root ("", "./") gives "".
Result<std::string> SafeEntryPath(std::string_view entry_name);

// The sum of the sizes the entries of `archive_path` declare, after the checks above (names, links,
// the entry kinds); an error says which entry is refused and why.
Result<uint64_t> DeclaredZipSize(const std::string& archive_path);

// Extracts every entry of `archive_path` into `target_folder` (which must exist), keeping the folders
// the names carry. Existing files of the same name are replaced. Nothing is written when the declared
// sizes would take `account` past its limit; the bytes written are added to `account.used` as they
// are written, and extraction stops with an error at the first byte past the limit. Returns the
// relative paths of the files written, in archive order.
Result<std::vector<std::string>> ExtractZipArchive(const std::string& archive_path,
                                                   const std::string& target_folder,
                                                   ExpansionAccount& account);

}  // namespace quelstor
