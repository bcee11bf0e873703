// What qel new, edit and index share: the options that stand for the New/Edit dialog's controls, and
// finding a database by its title or RealName.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database_entry.h"
#include "core/database_options_file.h"
#include "core/result.h"
#include "indexing/database_form.h"
#include "qel.h"

namespace quelstor::cli {

struct DatabaseOptions {
  std::vector<std::string> names;  // positional arguments
  std::optional<std::string> title;
  std::optional<std::vector<std::string>> include, exclude;  // one memo line per value
  std::optional<std::string> every;
  std::optional<int> unit;       // 0 minute .. 3 month
  std::optional<int64_t> start;  // wall-clock Unix seconds
  bool no_schedule = false;
  // The per-database options kept beside the registry (core/database_options_file.h).
  std::optional<bool> previews, hashes;
  std::optional<std::optional<OnConnectAge>> on_connect;  // set: given; inner none: "off"
};

// Reads the options; "--include A B" and "--include A --include B" both give two lines. An error text
// for a malformed or unknown option.
std::optional<std::string> ParseDatabaseOptions(const Args& args, bool allow_names, DatabaseOptions& opt);

// The options file's switches as --previews, --hashes and --on-connect set them; the others stay.
void ApplySwitchOptions(const DatabaseOptions& opt, DatabaseSwitches& switches);

// The help lines of those three options, for qel new and qel edit.
extern const char* const kSwitchOptionsHelp;

// The memo text of a list of folder lines.
std::string JoinMemo(const std::vector<std::string>& lines);

// Any of --every, --unit, --start ticks the schedule box and sets what it names.
void ApplyScheduleOptions(const DatabaseOptions& opt, DatabaseForm& form);

// The row whose RealName is `name`, else the one row whose title is `name`. An error names the
// database that is missing, or lists the rows when several share the title.
Result<size_t> FindDatabase(const std::vector<TDatabaseEntry>& rows, const std::string& name);

// A usage error when a --include or --exclude value holds a control character: a line break would
// otherwise split one folder into two memo lines.
std::optional<std::string> CheckFolderValues(const DatabaseOptions& opt);

// The memo of folder values as it is to be stored (NormalizeFolderLines against the current folder
// and $HOME); a folder that does not exist now is allowed, with a warning on stderr.
std::string NormalizedMemo(Context& ctx, const std::vector<std::string>& values);

void PrintRegistryWarnings(Context& ctx, const std::vector<std::string>& warnings);

}  // namespace quelstor::cli
