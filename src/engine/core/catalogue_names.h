// Names in the databases folder, as every writer and the tidy-up of the lock agree on them.
#pragma once

#include <string_view>

#include "core/text_util.h"

namespace quelstor {

// A database keeps its RealName + one of these endings beside its registry row: the index pair, the
// reserved archive, the name index and the side files (content hashes, stored previews). Their
// temporaries belong to the database as the files do.
inline constexpr std::string_view kDatabaseFileExts[] = {".prt", ".dbt", ".dbp", ".dbn", ".dbh", ".dbq"};

// A name that stays inside the folder it is joined to: not empty, no "/", not "." or "..", no NUL.
constexpr bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// An import lands a readme beside the databases it brings: a name that starts with "readme", any case.
constexpr bool HasReadmePrefix(std::string_view name) {
  return StartsWithFolded(name, "readme");
}

}  // namespace quelstor
