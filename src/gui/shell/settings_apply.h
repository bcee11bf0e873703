// qel.ini and the window: readINI applies the file at start-up, FormClose writes it when the main
// window closes. The file's layout and the reading rules are the engine's (shell/settings_file.h);
// this is where each key meets its window, grid or box.
#pragma once

#include <QString>

#include "shell/settings_file.h"

namespace quelstor::gui {

class TQELMain;

// readINI: reads qel.ini from the program folder, if it is there, and applies it key by key in file
// order. A value that should be a number and is not stops the reading; the message is shown once the
// event loop runs (start-up goes on). Afterwards the Setup dialog's lists show the settings, column
// positions are settled where one move displaced another, and a window that would lie on no screen is
// put back on the primary one. Returns the message of a stop, or an empty text.
QString ReadIni(TQELMain& main);

// FormClose: removes the browser's tree.txt, then writes qel.ini in one step. When it cannot be written
// (a read-only folder, a full disk) the user is told that the settings were not saved, and the
// close goes on. Returns whether the file was written.
bool SaveSettingsAtClose(TQELMain& main);

// What FormClose would write for the window as it is now.
SettingsFile CollectSettings(TQELMain& main);

}  // namespace quelstor::gui
