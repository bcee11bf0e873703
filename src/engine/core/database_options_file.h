// Per-database options that Databases.ini has no field for: keeping small previews of pictures,
// recording content hashes, and indexing a database when its disk is connected. They live in a small
// text file of their own beside the registry, one line per database keyed by its RealName:
//
//   RealName<TAB>previews=on<TAB>hashes=off<TAB>on-connect=1d
//
// A database without a line has every option off. The file is written only under the registry lock and
// lands through the same journal swap as the registry (registry_update.h), so a change of a row and of
// its options is one step. Reading it is forgiving: a line that is not understood is skipped, a value
// that is not understood leaves its option off, and keys this program does not know are kept as they
// are when the file is written again (a newer program may have added them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/registry.h"
#include "core/registry_update.h"
#include "core/result.h"
#include "core/shown_text.h"

namespace quelstor {

inline constexpr std::string_view kOptionsFileName = "Databases.options";

// The age after which a connected disk's database is indexed again when the on-connect option asks for
// it, as typed: digits and a unit "m", "h" or "d" ("12h"), or "0" (every time the disk is connected).
struct OnConnectAge {
  int64_t seconds = 0;
  std::string text;  // the canonical form: "0", or digits without leading zeros and the unit
  bool operator==(const OnConnectAge&) const = default;
};

// "0", or 1 to 9 digits followed by m, h or d. Anything else is no age.
std::optional<OnConnectAge> ParseOnConnectAge(std::string_view text);

// The age a user gets when they turn the option on without naming one: a day.
OnConnectAge DefaultOnConnectAge();

struct DatabaseSwitches {
  bool previews = false;
  bool hashes = false;
  std::optional<OnConnectAge> on_connect;  // none: off
  // Files no decoder here reads may get a preview from the desktop's thumbnailers (programs outside
  // this one, so the user allows it per database). Written to the file only when on, so a line that
  // never had it stays as it was.
  bool thumbnailers = false;

  // The three fields as the file and qel status write them: "previews=on", "hashes=off",
  // "on-connect=12h".
  std::string PreviewsField() const;
  std::string HashesField() const;
  std::string OnConnectField() const;
  bool operator==(const DatabaseSwitches&) const = default;
};

struct DatabaseOptionsLine {
  std::string real_name;
  DatabaseSwitches switches;
  std::vector<std::pair<std::string, std::string>> other_fields;  // key, value: kept as read
  bool operator==(const DatabaseOptionsLine&) const = default;
};

class DatabaseOptionsTable {
 public:
  // The switches of `real_name`; every option off when it has no line.
  DatabaseSwitches Get(std::string_view real_name) const;
  // Sets the switches of `real_name`, keeping the line's other fields; a line is added at the end.
  void Set(const std::string& real_name, const DatabaseSwitches& switches);
  // Removes the line of `real_name`; false when it had none.
  bool Remove(std::string_view real_name);
  const std::vector<DatabaseOptionsLine>& lines() const { return lines_; }
  bool empty() const { return lines_.empty(); }

  // Reads the file's text. Lines that are not understood are skipped; for a RealName with several
  // lines the last one counts.
  static DatabaseOptionsTable Parse(std::string_view text);
  std::string Serialize() const;

  bool operator==(const DatabaseOptionsTable&) const = default;

 private:
  std::vector<DatabaseOptionsLine> lines_;
};

std::string OptionsFilePath(const std::string& databases_folder);

// The table as the file is now; a missing file is an empty table. For a reader that does not change it
// (qel status, qel watch): a damaged file gives what could be understood, never an error; an unreadable
// one gives an empty table.
DatabaseOptionsTable ReadOptionsFile(const std::string& databases_folder);

// For a writer inside a registry change (UpdateCatalogue's change, with the lock held): when `table`
// differs from what the file holds, a finished temporary holding it is added to `changes` (or, for an
// empty table, the file is added to the removals), so that it lands with the registry.
Status StageOptionsFile(const std::string& databases_folder, const DatabaseOptionsTable& table,
                        CatalogueFileChanges& changes);

// For Delete, inside its registry change: the line of `real_name` leaves the options file in the same
// swap as the row (the file goes when no line is left). Nothing is staged when it had no line.
Status StageOptionsRemoval(const std::string& databases_folder, std::string_view real_name,
                           CatalogueFileChanges& changes);

// A registry change that may also change options: `change` gets the rows and the options table as they
// are on disk under the lock; what it leaves in both is written in one journal swap.
using RegistryOptionsChange =
    std::function<Status(std::vector<TDatabaseEntry>& rows, DatabaseOptionsTable& options)>;
Result<RegistryLoad> UpdateRegistryAndOptions(const std::string& databases_folder, const ShownText& shown,
                                              const RegistryOptionsChange& change);

}  // namespace quelstor
