// The values the New and Edit Database dialogs open with, and the one test their Ok makes first.
#include <string_view>

#include "core/app_folders.h"
#include "indexing/database_form.h"

namespace quelstor {
namespace {

// A stored folder list ("a[///]b[///]") as memo text: every separator becomes a line break, so the
// memo ends with an empty line, as it always has.
std::string FolderListAsLines(std::string_view list) {
  std::string lines;
  lines.reserve(list.size());
  for (std::size_t pos = 0; pos < list.size();) {
    if (list.compare(pos, kFieldSep.size(), kFieldSep) == 0) {
      lines += '\n';
      pos += kFieldSep.size();
    } else {
      lines += list[pos++];
    }
  }
  return lines;
}

}  // namespace

DatabaseForm NewDatabaseForm(int64_t now) {
  DatabaseForm form;
  form.every = "12";
  form.time_every = 1;
  form.start_date = now;
  form.start_time = now;
  return form;
}

DatabaseForm EditDatabaseForm(const TDatabaseEntry& entry, const UiText& texts) {
  DatabaseForm form;
  form.title = entry.NameDatabase;
  form.include_text = FolderListAsLines(entry.Include);
  form.exclude_text = FolderListAsLines(entry.Exclude);
  form.scheduled = entry.ScheduledText == texts.Text("vCap4120");
  form.every = entry.Every;
  // A unit outside the four the list offers (a hand-edited registry) opens as the default, hours,
  // rather than as no selection, which Ok would store as "-1".
  int64_t unit = 1;
  if (!TryParseInt64(entry.TimeEvery, unit) || unit < 0 || unit > 3) unit = 1;
  form.time_every = static_cast<int>(unit);
  form.start_date = ParseInt64(entry.StartDate);
  form.start_time = ParseInt64(entry.StartTime);
  return form;
}

bool CanConfirm(const DatabaseForm& form) {
  return !form.title.empty() && !form.include_text.empty();
}

}  // namespace quelstor
