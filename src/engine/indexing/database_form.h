// What the New and Edit Database dialogs (and `qel new` / `qel edit`) do with the values a user typed:
// the Ok rules and the fields they write into a TDatabaseEntry. The dialogs only collect the values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/database_entry.h"
#include "core/database_options_file.h"
#include "core/result.h"
#include "core/shown_text.h"
#include "indexing/disk_inventory.h"

namespace quelstor {

// The values of the dialog's controls.
struct DatabaseForm {
  std::string title;         // EditDBTitle, raw
  std::string include_text;  // MemoInclFolder, raw, one folder per line
  std::string exclude_text;  // MemoExclFolder, raw
  bool scheduled = false;    // CheckBoxScheduledUpdates
  std::string every = "12";  // EditTimeEvery
  int time_every = 1;        // ComboBoxTimeEvery: 0 Minute, 1 Hour, 2 Day, 3 Month
  int64_t start_date = 0;    // DateTimePickerStartDate as Unix seconds (wall clock, no zone shift)
  int64_t start_time = 0;    // DateTimePickerStartTime as Unix seconds
  // The per-database options (previews, hashes, index when connected). They are kept in the options
  // file beside the registry, never in the row; New opens with all off, Edit with the file's.
  DatabaseSwitches switches;
};

// The age of "index when connected" as the dialogs show it: a number and a unit (0 minutes, 1 hours,
// 2 days). An age of 0 shows as "0" days.
struct OnConnectAgeFields {
  std::string number = "1";
  int unit = 2;
  bool operator==(const OnConnectAgeFields&) const = default;
};
OnConnectAgeFields AgeFieldsOf(const OnConnectAge& age);
// The age the fields give: digits only (at most 9), "0" whatever the unit; none when the number is
// empty, holds anything but digits or the unit is not one of the three.
std::optional<OnConnectAge> AgeOfFields(std::string_view number, int unit);

// The form New opens with: empty texts, no schedule, every 12 hours, both pickers at `now`.
DatabaseForm NewDatabaseForm(int64_t now);

// The form Edit opens with for `entry` (memos from Include/Exclude, one folder per line).
DatabaseForm EditDatabaseForm(const TDatabaseEntry& entry);

// Ok is refused (the dialog stays open, nothing changes) when the raw title or include text is empty.
bool CanConfirm(const DatabaseForm& form);

// A title or a folder that holds a control character (line break, tab, ...) once trimmed is refused:
// the registry keeps one value per line. The error names the value.
Status ValidateFormText(const DatabaseForm& form);
// Whether `value` holds a byte below 0x20 or 0x7f.
bool HasControlCharacter(std::string_view value);

// The folder lines of a memo as they are to be stored: a relative line made absolute against `base`
// (the folder the program was started in), "~" and "~/..." expanded with `home`; lines that already
// start with "/" stay as typed, and so do folders of another system ("X:..." and "\\server..."), which
// a catalogue made elsewhere holds. `missing` lists the folders that are not a directory now: allowed
// (a disk may be unplugged), but worth a word to the user.
struct NormalizedFolders {
  std::string text;
  std::vector<std::string> missing;
};
NormalizedFolders NormalizeFolderLines(std::string_view memo, const std::string& base,
                                       const std::string& home);

// 13 letters drawn uniformly from "a" to "y".
std::string RandomRealName();

// New's Ok: the complete new row (checked, "Queued", RealName, ID, ...), numbered `number`.
// Fails, creating nothing, when the form cannot be confirmed, holds a control character
// (ValidateFormText) or the disk inventory cannot be read.
Result<TDatabaseEntry> NewDatabaseEntry(const DatabaseForm& form, int number, int64_t now,
                                        const DiskInventory& inventory, const ShownText& shown);

// Edit's Ok on `entry`: title, folder lists and schedule; ID is recomputed only when Include or Exclude
// changed against the strings saved when the dialog opened (compared without letter case). Fails,
// changing nothing, when the form cannot be confirmed, holds a control character or the disk
// inventory cannot be read.
Status ApplyDatabaseEdit(TDatabaseEntry& entry, const DatabaseForm& form, std::string_view saved_include,
                         std::string_view saved_exclude, const DiskInventory& inventory,
                         const ShownText& shown);

}  // namespace quelstor
