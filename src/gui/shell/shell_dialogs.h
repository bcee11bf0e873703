// The shell's part of start-up and of the main window's links: the Setup and About dialogs, the
// hints, and where the shipped language files are (ShellState, language_apply.h). Each entry point
// is one call from the window.
#pragma once

#include <string>

namespace quelstor::gui {

class TQELMain;
class TSetupMain;
class TAboutMain;

// Creates the Setup and About dialogs (hidden, children of the main window) and installs the hints.
// `executable_folder` locates the shipped language files; empty: only the program folder's.
void CreateShellDialogs(TQELMain& main, const std::string& executable_folder);

// The dialogs, created on first use when CreateShellDialogs did not run.
TSetupMain* SetupDialog(TQELMain& main);
TAboutMain* AboutDialog(TQELMain& main);

// StaticTextSetupClick and StaticTextAboutClick: the dialogs, modally.
void ShowSetupDialog(TQELMain& main);
void ShowAboutDialog(TQELMain& main);

}  // namespace quelstor::gui
