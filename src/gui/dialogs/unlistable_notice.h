// After an indexing run: the folders the walk could not open or list (their contents are missing
// from the index), in one non-modal box that does not hold up the window.
#pragma once

#include <vector>

#include "core/database_entry.h"
#include "indexing/indexing_run.h"

class QWidget;

namespace quelstor::gui {

// Shows the box (objectName "UnlistableFolders") when some database of `report` had such folders:
// per database its title, the count and the first ten paths. Returns the box, or nullptr when none.
QWidget* ShowUnlistableFolders(QWidget* parent, const IndexRunReport& report,
                               const std::vector<TDatabaseEntry>& rows);

}  // namespace quelstor::gui
