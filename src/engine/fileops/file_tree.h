// Small helpers over paths and folder trees shared by the copy/move and the trash: names are bytes,
// symbolic links are never followed, errors come back as errno values (0 for success).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelstor {

// The last part of `path` (a trailing "/" ignored) and the folder that holds it ("/" for a part
// directly below the root, "." for a bare name).
std::string EntryName(const std::string& path);
std::string EntryFolder(const std::string& path);

// The names in `folder`, without "." and "..".
int ListNames(const std::string& folder, std::vector<std::string>& names);

// Removes `path` and, for a folder, everything below it. The first error stops the removal; what
// was removed before it stays removed.
int RemoveTree(const std::string& path);

// The bytes of `path`: a file's size, a folder's files added up (0 when it cannot be read).
uint64_t TreeBytes(const std::string& path);

// Flushes the folder's own entry list to the disk (after a rename into it).
void SyncFolder(const std::string& folder);

}  // namespace quelstor
