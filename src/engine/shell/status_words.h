// The words of the rows of the two database grids follow the language: each row keeps the code of its
// status beside the word, and a language change puts the word of that code in the new language.
#pragma once

#include "core/database_entry.h"
#include "core/registry.h"
#include "shell/ui_text.h"

namespace quelstor {

// A non-empty Status becomes the current text of its code (a code outside "01".."10" leaves it as it
// is; an empty Status stays empty: the row is unticked). ScheduledText becomes "Yes" or "No" by
// TypeSheduled.
void RewordStatus(TDatabaseEntry& row, const UiText& texts);

// The same for a row of the databases to search (it has no schedule).
void RewordStatus(TSearchDatabaseRow& row, const UiText& texts);

}  // namespace quelstor
