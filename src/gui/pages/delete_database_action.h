// BitBtnDeleteDBClick's work: the Delete Database dialog for the row in focus, and what its Ok does to
// the grids, the registry and the index files.
#pragma once

namespace quelstor::gui {

class TDeleteDBMain;
class TDeleteFilesMain;
class TQELMain;

// Creates the Delete Database and Delete Files dialogs, hidden, as children of the main window (they
// follow the New and Edit dialogs in the order the forms are created). Safe to call twice.
void CreateDeleteDialogs(TQELMain& window);
// The window's Delete Database dialog, created on first use when CreateDeleteDialogs was not called.
TDeleteDBMain& DeleteDialogOf(TQELMain& window);

// The Delete button: refused with the Stop Index or Stop Search notice while a run or a search is
// under way; nothing without a selected row. Otherwise the dialog names the database in focus and
// the schedule is held while it is open. Its Ok removes the database from Databases.ini as it is on
// disk, with its index files, under the registry lock; the grid loses the row and is renumbered, the
// database browser is emptied, and with the last database the search and results grids are emptied
// too. Files that could not be removed, or a registry that could not be changed, are told afterwards.
void DeleteFocusedDatabase(TQELMain& window);

}  // namespace quelstor::gui
