// Read-modify-write of Databases.ini for every process that shares a program folder (the window, a
// second window, qel, qel scheduled from cron). A change is always applied to the registry as it is
// on disk at that moment, never to a copy held in memory since some earlier load, so that nobody's
// databases, counts or schedules are lost.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/database_entry.h"
#include "core/display_format.h"
#include "core/registry.h"
#include "core/result.h"

namespace quelstor {

class UiText;

// Reads Databases.ini from `databases_folder`, hands its rows to `change` and writes the result in
// one step. When `change` returns an error nothing is written and that error is returned. On success
// the registry as written comes back (rows, search rows, and the warnings about a damaged file that
// was read), so that a window can show it.
using RegistryChange = std::function<Status(std::vector<TDatabaseEntry>& rows)>;
Result<RegistryLoad> UpdateDataBases(const std::string& databases_folder, const UiText& texts,
                                     const DisplayFormat& fmt, const RegistryChange& change);

}  // namespace quelstor
