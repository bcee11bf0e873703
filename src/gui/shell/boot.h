// The loading sequence that runs once every window exists and before the main window is shown.
#pragma once

#include <string>
#include <vector>

namespace quelstor::gui {

class TQELMain;

// Creates the New, Edit, Export and Import Database dialogs, hidden, as children of the main window
// (the Index Menu page finds Export and Import by name). They come right after the main window in
// the order the forms are created, before the settings and the language are applied to them.
void CreateDatabaseDialogs(TQELMain& main);

// Built-in texts, then the registry into both database grids, then the settings file (qel.ini). Returns what
// was wrong with a damaged registry file, for ShowLoadProblems.
std::vector<std::string> LoadAtStartUp(TQELMain& main);

// Tells the user, once and without blocking, that the registry file was damaged and what was
// loaded from it. Does nothing for an empty list.
void ShowLoadProblems(TQELMain& main, const std::vector<std::string>& problems);

}  // namespace quelstor::gui
